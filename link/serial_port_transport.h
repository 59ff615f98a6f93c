#pragma once

#include <memory>

#include "port_transport.h"

class QSerialPort;

namespace zorvik {

// A real serial port (a USB adapter, or a pseudo-terminal) through QSerialPort.
class SerialPortTransport : public PortTransport {
public:
    SerialPortTransport();
    ~SerialPortTransport() override;

    OpenResult open(const QString& name) override;
    std::optional<std::size_t> read(std::uint8_t* into, std::size_t max, QDeadlineTimer deadline) override;
    bool write(const std::uint8_t* data, std::size_t count) override;
    void discardInput() override;
    QString errorString() const override;

private:
    std::unique_ptr<QSerialPort> m_port;
};

}  // namespace zorvik
