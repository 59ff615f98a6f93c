#pragma once

#include <windows.h>

#include <string>

#include "serial_port_transport.h"

namespace zorvik {

// The Win32 calls a COM port is opened, set up and closed with, replaceable so that a test can play what
// a driver answers: a held port, a Bluetooth port whose partner is off, a driver that refuses the settings.
struct CommCalls {
    decltype(&::CreateFileW) createFile = &::CreateFileW;
    decltype(&::GetCommState) getCommState = &::GetCommState;
    decltype(&::SetCommState) setCommState = &::SetCommState;
    decltype(&::GetCommTimeouts) getCommTimeouts = &::GetCommTimeouts;
    decltype(&::SetCommTimeouts) setCommTimeouts = &::SetCommTimeouts;
    decltype(&::ClearCommError) clearCommError = &::ClearCommError;
    decltype(&::CloseHandle) closeHandle = &::CloseHandle;
};

// The port handle, the calls it goes through and the last reason a call on it failed. Reads block with
// COMMTIMEOUTS rather than wait for comm events, which also keeps the port usable under Wine on a
// pseudo-terminal.
struct SerialPortTransport::Port {
    explicit Port(CommCalls calls = {}) : calls(calls) {}
    ~Port() { close(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    void close();
    // Takes the reason the last call failed; false, for returning from a failed operation.
    bool failed();

    CommCalls calls;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring dosName;
    DWORD error = ERROR_SUCCESS;
    COMMTIMEOUTS timeouts{};
};

}  // namespace zorvik
