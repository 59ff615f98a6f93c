/*
 * Has the kernel flush the file with fsync(), returning errno when that fails.
 */
#include "sync_to_disk.h"

#include <unistd.h>

#include <cerrno>

namespace zorvik {

int syncToDisk(const QFile& file) {
    return ::fsync(file.handle()) == 0 ? 0 : errno;
}

}  // namespace zorvik
