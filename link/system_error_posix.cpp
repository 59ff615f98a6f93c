/*
 * Reads and resets errno, and words a code with strerror(), decoded from the local 8-bit encoding.
 */
#include "system_error.h"

#include <cerrno>
#include <cstring>

namespace zorvik {

int lastSystemError() {
    return errno;
}

int unexplainedIoError() {
    return EIO;
}

void clearSystemError() {
    errno = 0;
}

QString systemErrorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace zorvik
