#include "serial_comm_windows.h"

#include <array>

namespace zorvik {
namespace {

// Value names are the drivers' device paths, far shorter than the registry's limit; a COM name is a few
// characters.
constexpr DWORD kMaxDeviceLength = 256;
constexpr DWORD kMaxNameLength = 64;

}  // namespace

QList<ListedComPort> listedComPorts(const RegistryCalls& calls) {
    HKEY key = nullptr;
    if (calls.openKey(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return {};
    }
    QList<ListedComPort> ports;
    for (DWORD index = 0;; ++index) {
        std::array<wchar_t, kMaxDeviceLength> device{};
        std::array<wchar_t, kMaxNameLength> name{};
        DWORD deviceLength = kMaxDeviceLength;
        DWORD type = REG_NONE;
        DWORD nameBytes = sizeof name;
        const LSTATUS status = calls.enumValue(key, index, device.data(), &deviceLength, nullptr, &type,
                                               reinterpret_cast<BYTE*>(name.data()), &nameBytes);
        // A value too long for a port is passed over; any other failure ends the list.
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        // A string's data need not end in a NUL.
        const QString comName =
            QString::fromWCharArray(name.data(), static_cast<qsizetype>(nameBytes / sizeof(wchar_t)))
                .section(QChar(u'\0'), 0, 0);
        if (type == REG_SZ && !comName.isEmpty()) {
            ports.append({QString::fromWCharArray(device.data(), deviceLength), comName});
        }
    }
    calls.closeKey(key);
    return ports;
}

}  // namespace zorvik
