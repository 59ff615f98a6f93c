#include "file_kind.h"

#include <windows.h>

#include <vector>

namespace zorvik {
namespace {

// The full path Windows would open: reserved names (NUL, COM1, CON.txt in any folder) come back in the
// device namespace, \\.\NUL.
std::wstring fullPath(const QString& path) {
    const auto* name = reinterpret_cast<const wchar_t*>(path.utf16());
    std::vector<wchar_t> full(MAX_PATH);
    DWORD length = ::GetFullPathNameW(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    return length > 0 && length < full.size() ? std::wstring(full.data(), length) : std::wstring(name);
}

}  // namespace

// Asked by the UTF-16 name, so that any path works whatever the system's code page. Pipes and sockets
// do not stand in folders here.
FileKind fileKindOf(const QString& path) {
    const std::wstring full = fullPath(path);
    if (full.rfind(L"\\\\.\\", 0) == 0) {
        return FileKind::Device;
    }
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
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
