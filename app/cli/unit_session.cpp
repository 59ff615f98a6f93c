#include "unit_session.h"

#include "console.h"
#include "discovery.h"
#include "messages.h"
#include "port_candidates.h"

using namespace zorvik;
using namespace std::chrono_literals;

UnitSession::UnitSession(QStringList ports) : m_ports(std::move(ports)) {}

bool UnitSession::find() {
    return scan(m_ports.isEmpty() ? systemCandidatePorts() : m_ports);
}

bool UnitSession::findAgain() {
    return scan({m_port});
}

bool UnitSession::scan(const QStringList& candidates) {
    if (candidates.isEmpty()) {
        printError(QStringLiteral(
            "the system lists no serial ports; connect the unit or name its port with --port"));
        return false;
    }
    // Discovery logs only a wrong greeting, in its own words, while that port is still open.
    Discovery discovery(m_link, threadSleep, [this](const QString&) {
        printError(
            QStringLiteral("%1 answered the greeting, but not as the unit does").arg(m_link.portName()));
    });
    const ScanResult result = discovery.scan(candidates);
    for (const QString& refused : result.refused) {
        printError(
            QStringLiteral("no permission to open %1; join the group dialout and log in again").arg(refused));
    }
    if (!result.found) {
        printError(
            QStringLiteral("no unit answered on %1; check the cable, the unit's power and the port name")
                .arg(candidates.join(QStringLiteral(", "))));
        return false;
    }
    m_port = result.port;
    return true;
}

SettingsReading UnitSession::readSettings() {
    threadSleep(kCommandSettle);
    m_link.SendCommand(CMD_READ_SETTINGS);
    threadSleep(kCommandSettle);
    m_link.ReadReply(kSettingsReplySize);
    SettingsReading reading;
    reading.bytesRead = m_link.BytesRead;
    reading.check = checkSettingsReply(m_link.IoBuffer.data(), m_link.BytesRead);
    if (reading.check != SettingsReplyCheck::Short) {
        reading.reply = decodeSettingsReply(m_link.IoBuffer.data());
    }
    return reading;
}

void UnitSession::reportRejected(const SettingsReading& reading) {
    switch (reading.check) {
        case SettingsReplyCheck::Short:
            printError(QStringLiteral("settings reply of %1, not %2")
                           .arg(byteCountText(reading.bytesRead))
                           .arg(kSettingsReplySize));
            break;
        case SettingsReplyCheck::BadStatus:
            printError(
                QStringLiteral("the unit reports status %1 with its settings").arg(reading.reply.status));
            break;
        case SettingsReplyCheck::Accepted:
            break;
    }
}

bool UnitSession::writeSettings(const UnitSettings& settings) {
    m_link.SendCommand(CMD_WRITE_SETTINGS);
    const bool commandSent = m_link.BytesWritten == 1;
    encodeSettingsBlock(settings, m_link.IoBuffer.data());
    const bool blockSent = m_link.WriteBuffer(kSettingsBlockSize) == kSettingsBlockSize;
    threadSleep(kCommandSettle);
    m_link.SendCommand(CMD_RELEASE);
    m_link.close();
    return commandSent && blockSent;
}

void UnitSession::release() {
    m_link.SendCommand(CMD_RELEASE);
}
