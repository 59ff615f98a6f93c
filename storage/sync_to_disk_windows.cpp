/*
 * Flushes an open file through the Windows handle behind its C runtime descriptor, returning 0 or
 * a Win32 error code.
 */
#include "sync_to_disk.h"

#include <io.h>
#include <windows.h>

namespace zorvik {

int syncToDisk(const QFile& file) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE) {
        return ERROR_INVALID_HANDLE;
    }
    return ::FlushFileBuffers(handle) ? 0 : static_cast<int>(::GetLastError());
}

}  // namespace zorvik
