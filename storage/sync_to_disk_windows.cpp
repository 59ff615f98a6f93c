#include "sync_to_disk.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

namespace zorvik {
namespace {

// The reasons the front ends put in their own words; any other is an input/output error.
int errorNumber(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        default:
            return EIO;
    }
}

}  // namespace

int syncToDisk(const QFile& file) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    return ::FlushFileBuffers(handle) ? 0 : errorNumber(::GetLastError());
}

}  // namespace zorvik
