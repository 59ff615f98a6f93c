#pragma once

#include <windows.h>

#include <QString>
#include <optional>
#include <string>

namespace zorvik {

// The two Win32 calls that tell whether a COM port is still there, replaceable so that a test can play a
// pulled adapter.
struct PortPresenceCalls {
    decltype(&::ClearCommError) clearCommError = &::ClearCommError;
    decltype(&::QueryDosDeviceW) queryDosDevice = &::QueryDosDeviceW;
};

// The name the system lists the port under: "COM5" for both "COM5" and "\\.\COM5".
std::wstring dosDeviceName(const QString& port);

// Nothing while the port opened on `handle` still exists, otherwise the system's reason why not. Some
// adapters' drivers answer every read of a pulled adapter with no bytes rather than an error: only the
// handle's comm state and the system's list of devices tell it from a quiet line.
std::optional<DWORD> portGone(HANDLE handle, const std::wstring& dosName,
                              const PortPresenceCalls& calls = {});

}  // namespace zorvik
