#include "port_presence_windows.h"

#include <array>

namespace zorvik {

std::wstring dosDeviceName(const QString& port) {
    const QString devicePrefix = QStringLiteral("\\\\.\\");
    return (port.startsWith(devicePrefix) ? port.mid(devicePrefix.size()) : port).toStdWString();
}

std::optional<DWORD> portGone(HANDLE handle, const std::wstring& dosName, const PortPresenceCalls& calls) {
    DWORD lineErrors = 0;
    if (!calls.clearCommError(handle, &lineErrors, nullptr)) {
        return ::GetLastError();
    }
    // The device's target is not needed, only whether the name still leads to one.
    std::array<wchar_t, MAX_PATH> target{};
    if (calls.queryDosDevice(dosName.c_str(), target.data(), static_cast<DWORD>(target.size())) == 0) {
        return ::GetLastError();
    }
    return std::nullopt;
}

}  // namespace zorvik
