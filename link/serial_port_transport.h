#pragma once

#include <memory>

#include "port_transport.h"

namespace zorvik {

// A real serial port: a USB adapter or a pseudo-terminal through QSerialPort on Linux
// (serial_port_transport_posix.cpp), a COM port through the Win32 comm calls on Windows
// (serial_port_transport_windows.cpp).
class SerialPortTransport : public PortTransport {
public:
    // The system's port: a QSerialPort on Linux; on Windows a handle and the Win32 calls it is opened with,
    // which a test can play (serial_port_windows.h).
    struct Port;

    SerialPortTransport();
    explicit SerialPortTransport(std::unique_ptr<Port> port);
    ~SerialPortTransport() override;

    OpenResult open(const QString& name) override;
    std::optional<std::size_t> read(std::uint8_t* into, std::size_t max, QDeadlineTimer deadline) override;
    bool write(const std::uint8_t* data, std::size_t count) override;
    void discardInput() override;
    QString errorString() const override;

private:
    std::unique_ptr<Port> m_port;
};

// zorvik-cli's help sentences on the names open() takes and the reasons it gives for refusing a port.
QString portNamesHelp();

}  // namespace zorvik
