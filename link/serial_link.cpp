/*
 * Runs command and reply exchanges over one owned transport, with a shared buffer and byte
 * counters that callers inspect afterwards. An exchange sends a command, then collects the reply
 * by its expected length or sends a block the caller has put in the buffer. A transport that
 * reports its port gone is destroyed on the spot and its name kept, so later calls find no port
 * and move nothing.
 */
#include "serial_link.h"

#include <algorithm>

#include "link_logging.h"
#include "protocol.h"
#include "serial_port_transport.h"

Q_LOGGING_CATEGORY(lcLink, "zorvik.link", QtWarningMsg)

namespace zorvik {
namespace {

constexpr std::chrono::milliseconds kProbeWait{1};

QByteArray hex(const std::uint8_t* data, std::size_t count) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count)).toHex(' ');
}

}  // namespace

SerialLink::SerialLink(TransportFactory transports)
    : m_transports(transports ? std::move(transports)
                              : [] { return std::make_unique<SerialPortTransport>(); }) {}

SerialLink::~SerialLink() = default;

PortOpening SerialLink::open(const QString& name) {
    close();
    m_vanishedPort.clear();
    auto port = m_transports();
    const OpenResult result = port->open(name);
    if (result != OpenResult::Opened) {
        // The reason is copied out while the refused transport still exists; it is destroyed on
        // return and the link stays closed.
        return {result, port->errorString()};
    }
    m_port = std::move(port);
    m_portName = name;
    qCDebug(lcLink) << "opened" << name;
    return {};
}

void SerialLink::close() {
    m_vanishedPort.clear();
    if (m_port) {
        qCDebug(lcLink) << "closing" << m_portName;
        m_port.reset();
        m_portName.clear();
    }
}

bool SerialLink::isOpen() const {
    return m_port != nullptr;
}

QString SerialLink::portName() const {
    return m_portName;
}

void SerialLink::SendCommand(std::uint8_t command) {
    CommandByte = command;
    if (m_port && replySize(command) > 0) {
        m_port->discardInput();
    }
    BytesWritten = writeBytes(&CommandByte, 1);
}

std::uint8_t SerialLink::ReadByte() {
    // On a time-out IoBuffer[0] still holds an older byte, so only BytesRead tells whether this
    // one is new.
    ReadReply(1);
    return IoBuffer[0];
}

std::uint32_t SerialLink::ReadReply(std::size_t count) {
    BytesRead = 0;
    count = std::min(count, IoBuffer.size());
    // One deadline covers all the partial reads below: 38 bytes get 38 * 10 + 16 = 396 ms in
    // total, however many pieces they come in.
    const QDeadlineTimer deadline(replyDeadline(count));
    while (m_port && BytesRead < count) {
        const std::optional<std::size_t> got =
            m_port->read(IoBuffer.data() + BytesRead, count - BytesRead, deadline);
        if (!got) {
            dropVanishedPort("read");
            break;
        }
        if (*got == 0) {
            // Time ran out. The bytes so far stay in IoBuffer and BytesRead stays below `count`.
            break;
        }
        BytesRead += static_cast<std::uint32_t>(*got);
    }
    // Frames are known by their length alone: bytes that came along beyond it mean this was not the reply
    // (a stray byte shifted it). They are counted in, so no caller takes the first `count` for the reply.
    if (m_port && BytesRead == count && count < IoBuffer.size()) {
        const std::optional<std::size_t> extra =
            m_port->read(IoBuffer.data() + count, IoBuffer.size() - count,
                         QDeadlineTimer(std::chrono::milliseconds::zero()));
        if (!extra) {
            // The reply itself was complete, so BytesRead still equals `count` although the link
            // is now closed.
            dropVanishedPort("read");
        } else {
            // With 38 asked for and 40 arrived, BytesRead becomes 40 and the caller's comparison
            // fails.
            BytesRead += static_cast<std::uint32_t>(*extra);
        }
    }
    qCDebug(lcLink) << "read" << BytesRead << "of" << count << ":" << hex(IoBuffer.data(), BytesRead);
    return BytesRead;
}

std::uint32_t SerialLink::WriteBuffer(std::size_t count) {
    BytesWritten = writeBytes(IoBuffer.data(), std::min(count, IoBuffer.size()));
    return BytesWritten;
}

bool SerialLink::stillThere() {
    if (!m_port) {
        return false;
    }
    // A wait with no time at all would not look at the port; a vanished one answers at once.
    std::array<std::uint8_t, kIoBufferSize> scratch{};
    if (!m_port->read(scratch.data(), scratch.size(), QDeadlineTimer(kProbeWait))) {
        dropVanishedPort("probe");
        return false;
    }
    return true;
}

std::uint32_t SerialLink::writeBytes(const std::uint8_t* data, std::size_t count) {
    if (!m_port) {
        qCDebug(lcLink) << "write on a closed link dropped:" << hex(data, count);
        return 0;
    }
    if (!m_port->write(data, count)) {
        dropVanishedPort("write");
        return 0;
    }
    qCDebug(lcLink) << "wrote" << hex(data, count);
    return static_cast<std::uint32_t>(count);
}

void SerialLink::dropVanishedPort(const char* during) {
    qCWarning(lcLink) << "port" << m_portName << "lost during" << during << ":" << m_port->errorString();
    // close() clears both names and destroys the transport, so the error text and the name are
    // taken before it and m_vanishedPort is set after.
    const QString vanished = m_portName;
    close();
    m_vanishedPort = vanished;
}

}  // namespace zorvik
