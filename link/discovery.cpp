#include "discovery.h"

#include <QThread>

#include "link_logging.h"
#include "protocol.h"

namespace zorvik {
namespace {

const QString kUnknownDeviceText = QStringLiteral("Устройство не известно");

}  // namespace

void threadSleep(std::chrono::milliseconds duration) {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

Discovery::Discovery(SerialLink& link, Sleeper sleep, LogLine log)
    : m_link(link), m_sleep(std::move(sleep)), m_log(std::move(log)) {}

ScanResult Discovery::scan(const QStringList& candidates) {
    ScanResult result;
    for (const QString& name : candidates) {
        if (greets(name, result)) {
            result.found = true;
            result.port = name;
            qCInfo(lcLink) << "unit found on" << name;
            return result;
        }
    }
    return result;
}

bool Discovery::greets(const QString& name, ScanResult& result) {
    const OpenResult opened = m_link.open(name);
    m_sleep(kCommandSettle);
    if (opened != OpenResult::Opened) {
        if (opened == OpenResult::PermissionDenied) {
            result.refused.append(name);
        }
        return false;
    }
    m_link.SendCommand(CMD_HELLO);
    m_sleep(kHelloWait);
    m_link.IoBuffer[0] = 0;
    if (m_link.ReadByte() == HELLO_ACK) {
        return true;
    }
    m_log(kUnknownDeviceText);
    m_link.SendCommand(CMD_RELEASE);
    m_link.close();
    return false;
}

}  // namespace zorvik
