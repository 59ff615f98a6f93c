#include <io.h>
#include <windows.h>

#include "open_file_name.h"
#include "win32_path_windows.h"

namespace zorvik {
namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool stillHasItsName(const QFile& file) {
    return stillHasItsName(file, {});
}

// Windows keeps an open file and its folders from being deleted or moved, but another file can still
// take its place through a link or a drive mapped anew; the name is asked which file it reaches now.
bool stillHasItsName(const QFile& file, const FileNameCalls& calls) {
    BY_HANDLE_FILE_INFORMATION open{};
    if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())), &open)) {
        // Not a file that can be asked; the next write says what is wrong with it.
        return true;
    }
    const HANDLE named = calls.createFile(win32Path(file.fileName()).c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION atName{};
    const bool found = ::GetFileInformationByHandle(named, &atName);
    ::CloseHandle(named);
    return found && open.nNumberOfLinks > 0 && sameFile(open, atName);
}

}  // namespace zorvik
