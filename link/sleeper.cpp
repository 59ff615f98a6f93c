/*
 * Waits through QThread; the duration must not be negative, as it is cast to unsigned.
 */
#include "sleeper.h"

#include <QThread>

namespace zorvik {

void threadSleep(std::chrono::milliseconds duration) {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

}  // namespace zorvik
