#include "serial_link.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

#include "link_logging.h"
#include "protocol.h"

Q_LOGGING_CATEGORY(lcLink, "zorvik.link", QtWarningMsg)

namespace zorvik {
namespace {

// A byte at 115200 baud takes under 0.1 ms; a write that has not left after this has failed.
constexpr std::chrono::milliseconds kWriteTimeout{500};

QByteArray hex(const std::uint8_t* data, std::size_t count) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count)).toHex(' ');
}

// Qt reports a port held through its lock file the same way as one the user may not open; only the
// latter is worth telling the operator about.
bool userMayNotOpen(const QString& name) {
#ifdef Q_OS_UNIX
    const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    return ::access(path.toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(name);
    return false;
#endif
}

}  // namespace

SerialLink::SerialLink() = default;
SerialLink::~SerialLink() = default;

OpenResult SerialLink::open(const QString& name) {
    close();
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(name);
    // QSerialPort takes the port's lock file and TIOCEXCL: a port another program holds fails here.
    if (!port->open(QIODevice::ReadWrite)) {
        qCDebug(lcLink) << "cannot open" << name << port->error() << port->errorString();
        return port->error() == QSerialPort::PermissionError && userMayNotOpen(name)
                   ? OpenResult::PermissionDenied
                   : OpenResult::Failed;
    }
    const bool configured = port->setBaudRate(kBaudRate) && port->setDataBits(QSerialPort::Data8) &&
                            port->setParity(QSerialPort::NoParity) &&
                            port->setStopBits(QSerialPort::OneStop) &&
                            port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        qCDebug(lcLink) << "cannot configure" << name << port->errorString();
        return OpenResult::Failed;
    }
    m_port = std::move(port);
    m_portName = name;
    qCDebug(lcLink) << "opened" << name;
    return OpenResult::Opened;
}

void SerialLink::close() {
    if (m_port) {
        qCDebug(lcLink) << "closing" << m_portName;
        m_port->close();
        m_port.reset();
        m_portName.clear();
    }
}

bool SerialLink::isOpen() const { return m_port && m_port->isOpen(); }

QString SerialLink::portName() const { return m_portName; }

void SerialLink::SendCommand(std::uint8_t command) {
    CommandByte = command;
    if (isOpen() && replySize(command) > 0) {
        discardInput();
    }
    BytesWritten = writeBytes(&CommandByte, 1);
}

std::uint8_t SerialLink::ReadByte() {
    ReadReply(1);
    return IoBuffer[0];
}

std::uint32_t SerialLink::ReadReply(std::size_t count) {
    BytesRead = 0;
    if (count > IoBuffer.size()) {
        count = IoBuffer.size();
    }
    if (!isOpen()) {
        return 0;
    }
    QDeadlineTimer deadline(std::chrono::milliseconds(kReadTimePerByte * static_cast<int>(count)));
    while (BytesRead < count) {
        const qint64 got = m_port->read(reinterpret_cast<char*>(IoBuffer.data()) + BytesRead,
                                        static_cast<qint64>(count - BytesRead));
        if (got < 0) {
            dropVanishedPort("read");
            break;
        }
        BytesRead += static_cast<std::uint32_t>(got);
        if (BytesRead == count || deadline.hasExpired()) {
            break;
        }
        m_port->clearError();
        if (!m_port->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError) {
                dropVanishedPort("wait for reply");
            }
            break;
        }
    }
    qCDebug(lcLink) << "read" << BytesRead << "of" << count << ":" << hex(IoBuffer.data(), BytesRead);
    return BytesRead;
}

std::uint32_t SerialLink::WriteBuffer(std::size_t count) {
    if (count > IoBuffer.size()) {
        count = IoBuffer.size();
    }
    BytesWritten = writeBytes(IoBuffer.data(), count);
    return BytesWritten;
}

std::uint32_t SerialLink::writeBytes(const std::uint8_t* data, std::size_t count) {
    if (!isOpen()) {
        qCDebug(lcLink) << "write on a closed link dropped:" << hex(data, count);
        return 0;
    }
    const qint64 queued = m_port->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
    if (queued < 0) {
        dropVanishedPort("write");
        return 0;
    }
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(static_cast<int>(kWriteTimeout.count()))) {
            dropVanishedPort("write");
            return 0;
        }
    }
    qCDebug(lcLink) << "wrote" << hex(data, count);
    return static_cast<std::uint32_t>(queued);
}

void SerialLink::discardInput() {
    m_port->clear(QSerialPort::Input);
    // Qt's own read buffer may still hold bytes that arrived while events were processed.
    const QByteArray stale = m_port->readAll();
    if (!stale.isEmpty()) {
        qCDebug(lcLink) << "dropped stale input:" << stale.toHex(' ');
    }
}

void SerialLink::dropVanishedPort(const char* during) {
    qCWarning(lcLink) << "port" << m_portName << "lost during" << during << ":"
                      << m_port->errorString();
    close();
}

}  // namespace zorvik
