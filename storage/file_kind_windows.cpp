#include "file_kind.h"

#include <windows.h>

#include "win32_path_windows.h"

namespace zorvik {

FileKind fileKindOf(const QString& path) {
    return fileKindOf(path, {});
}

// Asked by the UTF-16 name, so that any path works whatever the system's code page. Pipes and sockets
// do not stand in folders here.
FileKind fileKindOf(const QString& path, const FileNameCalls& calls) {
    const std::wstring name = win32Path(path);
    if (name.rfind(L"\\\\.\\", 0) == 0) {
        return FileKind::Device;
    }
    const DWORD attributes = calls.getFileAttributes(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        switch (::GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
                return FileKind::Missing;
            default:
                return FileKind::Unknown;
        }
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Folder : FileKind::Regular;
}

}  // namespace zorvik
