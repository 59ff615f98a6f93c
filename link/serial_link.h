#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "port_transport.h"

namespace zorvik {

// The one serial connection to the unit and the buffer every reply lands in. Replies are read into
// IoBuffer from byte 0 and stay there until the next exchange overwrites them. When the link is closed,
// or the port vanished under it, it holds no port at all: every operation then does nothing and reports
// zero bytes moved.
class SerialLink {
public:
    static constexpr std::size_t kIoBufferSize = 512;

    // Ports are opened through `transports` (serial ports when not given).
    explicit SerialLink(TransportFactory transports = {});
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Opens `name` for exclusive use at 115200 baud, 8N1. Any port held before is closed first.
    PortOpening open(const QString& name);
    void close();
    bool isOpen() const;
    QString portName() const;
    // The port that went away under the link, until the next open() or close(); empty when none did.
    QString vanishedPort() const { return m_vanishedPort; }

    // Writes one command byte. Input still queued from earlier exchanges is dropped first when the
    // command expects a reply, so a late byte can never shift that reply.
    void SendCommand(std::uint8_t command);
    // Reads one byte into IoBuffer[0] and returns IoBuffer[0], whether or not a byte arrived.
    std::uint8_t ReadByte();
    // Reads up to `count` bytes into IoBuffer, waiting at most replyDeadline(count) for the whole reply;
    // bytes that arrived with it beyond `count` are taken too, without waiting. Returns
    // BytesRead; the caller judges the reply by it (anything but `count` is not the reply).
    std::uint32_t ReadReply(std::size_t count);
    // Writes IoBuffer[0 .. count) in one write. Returns BytesWritten.
    std::uint32_t WriteBuffer(std::size_t count);
    // Looks whether the port is still there, dropping any stray input; a vanished port closes the link.
    bool stillThere();

    std::array<std::uint8_t, kIoBufferSize> IoBuffer{};
    std::uint8_t CommandByte = 0;
    std::uint32_t BytesRead = 0;
    std::uint32_t BytesWritten = 0;

private:
    std::uint32_t writeBytes(const std::uint8_t* data, std::size_t count);
    void dropVanishedPort(const char* during);

    TransportFactory m_transports;
    std::unique_ptr<PortTransport> m_port;
    QString m_portName;
    QString m_vanishedPort;
};

}  // namespace zorvik
