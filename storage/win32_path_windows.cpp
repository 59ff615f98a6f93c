#include "win32_path_windows.h"

#include <QDir>
#include <vector>

namespace zorvik {
namespace {

const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kDevicePrefix = L"\\\\.\\";
const std::wstring kShareStart = L"\\\\";

bool startsWith(const std::wstring& text, const std::wstring& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The full path Windows would open, or nothing when it cannot make one.
std::wstring fullPath(const std::wstring& name) {
    std::vector<wchar_t> full(MAX_PATH);
    DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    return length > 0 && length < full.size() ? std::wstring(full.data(), length) : std::wstring();
}

}  // namespace

std::wstring win32Path(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (startsWith(name, kLongPrefix) || startsWith(name, kDevicePrefix)) {
        return name;
    }
    const std::wstring full = fullPath(name);
    if (full.empty()) {
        // Not a name Windows can make whole: the call it is given to says why.
        return name;
    }
    if (startsWith(full, kDevicePrefix)) {
        return full;
    }
    if (startsWith(full, kShareStart)) {
        return kLongPrefix + L"UNC\\" + full.substr(kShareStart.size());
    }
    return kLongPrefix + full;
}

}  // namespace zorvik
