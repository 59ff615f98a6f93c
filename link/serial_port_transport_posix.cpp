#include "serial_port_transport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSerialPort>
#include <cerrno>
#include <chrono>
#include <optional>

#include "link_logging.h"
#include "system_error.h"

namespace zorvik {
namespace {

constexpr qint32 kBaudRate = 115200;
// A byte at 115200 baud takes under 0.1 ms; a write that has not left after this has failed.
constexpr std::chrono::milliseconds kWriteTimeout{500};

QString devicePath(const QString& name) {
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

// What kind of thing stands under the name, so that a failed open can say why, and the system's reason
// when it would not tell. Nothing when it looks like a device worth trying.
std::optional<OpenResult> unusableName(const QString& name, QString& reason) {
    struct stat info {};
    if (::stat(devicePath(name).toLocal8Bit().constData(), &info) != 0) {
        const int error = errno;
        reason = systemErrorText(error);
        return error == ENOENT || error == ENOTDIR ? OpenResult::Missing : OpenResult::Failed;
    }
    if (!S_ISCHR(info.st_mode)) {
        return OpenResult::NotASerialPort;
    }
    return std::nullopt;
}

// Qt reports a port held through its lock file the same way as one the user may not open.
OpenResult refusal(const QString& name) {
    if (::access(devicePath(name).toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        return OpenResult::PermissionDenied;
    }
    return OpenResult::Busy;
}

OpenResult openFailure(const QString& name, QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return OpenResult::Missing;
        case QSerialPort::PermissionError:
            return refusal(name);
        case QSerialPort::UnsupportedOperationError:
            return OpenResult::NotASerialPort;
        default:
            return OpenResult::Failed;
    }
}

// A vanished port shows as a failed wait whose error is not a time-out (Qt 6.4 reports a ReadError).
bool gone(const QSerialPort& port) {
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

}  // namespace

struct SerialPortTransport::Port : QSerialPort {
    // Why the name was refused before Qt was asked to open it; empty once Qt was.
    QString refusal;
};

SerialPortTransport::SerialPortTransport() : SerialPortTransport(std::make_unique<Port>()) {}

SerialPortTransport::SerialPortTransport(std::unique_ptr<Port> port) : m_port(std::move(port)) {}

SerialPortTransport::~SerialPortTransport() = default;

OpenResult SerialPortTransport::open(const QString& name) {
    m_port->refusal.clear();
    if (const std::optional<OpenResult> unusable = unusableName(name, m_port->refusal)) {
        qCDebug(lcLink) << "not a port to open:" << name;
        return *unusable;
    }
    m_port->setPortName(name);
    // QSerialPort takes the port's lock file and TIOCEXCL: a port another program holds fails here.
    if (!m_port->open(QIODevice::ReadWrite)) {
        qCDebug(lcLink) << "cannot open" << name << m_port->error() << m_port->errorString();
        return openFailure(name, m_port->error());
    }
    const bool configured = m_port->setBaudRate(kBaudRate) && m_port->setDataBits(QSerialPort::Data8) &&
                            m_port->setParity(QSerialPort::NoParity) &&
                            m_port->setStopBits(QSerialPort::OneStop) &&
                            m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        qCDebug(lcLink) << "cannot configure" << name << m_port->errorString();
        m_port->close();
        return OpenResult::NotASerialPort;
    }
    return OpenResult::Opened;
}

std::optional<std::size_t> SerialPortTransport::read(std::uint8_t* into, std::size_t max,
                                                     QDeadlineTimer deadline) {
    char* target = reinterpret_cast<char*>(into);
    qint64 got = m_port->read(target, static_cast<qint64>(max));
    if (got == 0 && !deadline.hasExpired()) {
        m_port->clearError();
        if (!m_port->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return gone(*m_port) ? std::nullopt : std::optional<std::size_t>(0);
        }
        got = m_port->read(target, static_cast<qint64>(max));
    }
    if (got < 0 || !m_port->isOpen()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

bool SerialPortTransport::write(const std::uint8_t* data, std::size_t count) {
    if (m_port->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count)) !=
        static_cast<qint64>(count)) {
        return false;
    }
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(static_cast<int>(kWriteTimeout.count()))) {
            return false;
        }
    }
    return true;
}

void SerialPortTransport::discardInput() {
    m_port->clear(QSerialPort::Input);
    // Qt's own read buffer may still hold bytes that arrived while events were processed.
    const QByteArray stale = m_port->readAll();
    if (!stale.isEmpty()) {
        qCDebug(lcLink) << "dropped stale input:" << stale.toHex(' ');
    }
}

QString portNamesHelp() {
    return QStringLiteral(
        "A port NAME without a slash is looked up in /dev (ttyUSB0 is /dev/ttyUSB0).\n"
        "When no unit answers, each port tried is named with the reason: no such port,\n"
        "not a serial port, in use by another program, no permission, or no answer.");
}

QString SerialPortTransport::errorString() const {
    return m_port->refusal.isEmpty() ? m_port->errorString() : m_port->refusal;
}

}  // namespace zorvik
