#include "system_error.h"

#include <cstring>

namespace zorvik {

QString systemErrorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace zorvik
