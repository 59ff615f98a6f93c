#include "serial_port_transport.h"

#include <windows.h>

#include <QtGlobal>
#include <chrono>
#include <optional>
#include <string>

#include "link_logging.h"
#include "port_presence_windows.h"
#include "serial_port_windows.h"
#include "system_error.h"

namespace zorvik {
namespace {

// A byte at 115200 baud takes under 0.1 ms; a write that has not left after this has failed.
constexpr std::chrono::milliseconds kWriteTimeout{500};

// COM10 and above open only under their device name; "COM7" and "\\.\COM7" are both taken.
std::wstring devicePath(const QString& name) {
    return L"\\\\.\\" + dosDeviceName(name);
}

OpenResult openFailure(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return OpenResult::Missing;
        // Windows gives a COM port to one program at a time and refuses the next one this way.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return OpenResult::Busy;
        default:
            return OpenResult::Failed;
    }
}

// A device that keeps no comm state at all (a file, NUL, a printer), or one that refuses comm settings as
// unsupported, is no serial port; a serial port whose driver fails the settings otherwise (CH340 and
// PL2303 drivers answer ERROR_GEN_FAILURE) is a port with a driver error, said with the driver's reason.
OpenResult setupFailure(DWORD error) {
    switch (error) {
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return OpenResult::NotASerialPort;
        default:
            return OpenResult::Failed;
    }
}

// 115200 baud, 8N1, no flow control of any kind, and line errors that do not stop the port. Nothing
// once it is set up, otherwise what the port is taken for.
std::optional<OpenResult> configure(SerialPortTransport::Port& port) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!port.calls.getCommState(port.handle, &dcb)) {
        port.failed();
        return OpenResult::NotASerialPort;
    }
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(kWriteTimeout.count());
    if (!port.calls.setCommState(port.handle, &dcb) || !port.calls.setCommTimeouts(port.handle, &timeouts) ||
        !port.calls.getCommTimeouts(port.handle, &port.timeouts)) {
        port.failed();
        return setupFailure(port.error);
    }
    return std::nullopt;
}

// How a read waits. With time left: for the first byte at most that long, then it returns with whatever
// has come. Without: not at all.
COMMTIMEOUTS readTimeouts(QDeadlineTimer deadline, const COMMTIMEOUTS& current) {
    COMMTIMEOUTS timeouts = current;
    const qint64 left = deadline.remainingTime();
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = left > 0 ? MAXDWORD : 0;
    timeouts.ReadTotalTimeoutConstant = left > 0 ? static_cast<DWORD>(qMin<qint64>(left, MAXDWORD - 1)) : 0;
    return timeouts;
}

}  // namespace

void SerialPortTransport::Port::close() {
    if (handle != INVALID_HANDLE_VALUE) {
        calls.closeHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

bool SerialPortTransport::Port::failed() {
    error = ::GetLastError();
    return false;
}

SerialPortTransport::SerialPortTransport() : SerialPortTransport(std::make_unique<Port>()) {}

SerialPortTransport::SerialPortTransport(std::unique_ptr<Port> port) : m_port(std::move(port)) {}

SerialPortTransport::~SerialPortTransport() = default;

OpenResult SerialPortTransport::open(const QString& name) {
    m_port->close();
    m_port->dosName = dosDeviceName(name);
    m_port->handle = m_port->calls.createFile(devicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_port->handle == INVALID_HANDLE_VALUE) {
        m_port->failed();
        qCDebug(lcLink) << "cannot open" << name << errorString();
        return openFailure(m_port->error);
    }
    if (const std::optional<OpenResult> refused = configure(*m_port)) {
        qCDebug(lcLink) << "cannot configure" << name << errorString();
        m_port->close();
        return *refused;
    }
    DWORD lineErrors = 0;
    m_port->calls.clearCommError(m_port->handle, &lineErrors, nullptr);
    return OpenResult::Opened;
}

std::optional<std::size_t> SerialPortTransport::read(std::uint8_t* into, std::size_t max,
                                                     QDeadlineTimer deadline) {
    COMMTIMEOUTS timeouts = readTimeouts(deadline, m_port->timeouts);
    if (!m_port->calls.setCommTimeouts(m_port->handle, &timeouts)) {
        m_port->failed();
        return std::nullopt;
    }
    m_port->timeouts = timeouts;
    DWORD got = 0;
    // Any failure of a read here means the port has gone (an adapter pulled): line errors do not abort.
    if (!::ReadFile(m_port->handle, into, static_cast<DWORD>(max), &got, nullptr)) {
        m_port->failed();
        return std::nullopt;
    }
    // Nothing came: a quiet line, or a pulled adapter whose driver answers with empty reads.
    if (got == 0) {
        if (const std::optional<DWORD> gone = portGone(m_port->handle, m_port->dosName)) {
            m_port->error = *gone;
            return std::nullopt;
        }
    }
    return static_cast<std::size_t>(got);
}

bool SerialPortTransport::write(const std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD written = 0;
        if (!::WriteFile(m_port->handle, data + done, static_cast<DWORD>(count - done), &written, nullptr)) {
            return m_port->failed();
        }
        // Nothing taken within the write time-out: the bytes will not leave.
        if (written == 0) {
            m_port->error = ERROR_TIMEOUT;
            return false;
        }
        done += written;
    }
    return true;
}

void SerialPortTransport::discardInput() {
    ::PurgeComm(m_port->handle, PURGE_RXCLEAR);
}

// Windows gives a port to one program at a time, so it never refuses one for permission.
QString portNamesHelp() {
    return QStringLiteral(
        "A port NAME is a COM port as the Device Manager lists it (COM7).\n"
        "When no unit answers, each port tried is named with the reason: no such port,\n"
        "not a serial port, in use by another program, or no answer.");
}

QString SerialPortTransport::errorString() const {
    return systemErrorText(static_cast<int>(m_port->error));
}

}  // namespace zorvik
