#include "synced_write.h"

#include <unistd.h>

#include <cerrno>

#include "system_error.h"

namespace zorvik {

int writeSynced(const QFile& file, QByteArrayView bytes, const DiskSync& sync) {
    for (qsizetype done = 0; done < bytes.size();) {
        clearSystemError();
        const auto written =
            ::write(file.handle(), bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing without saying why is a failing device.
            const int error = written < 0 ? lastSystemError() : 0;
            return error != 0 ? error : unexplainedIoError();
        }
        done += written;
    }
    // Written, the bytes are in the system's cache; they are on the disk once they are synced.
    return sync(file);
}

}  // namespace zorvik
