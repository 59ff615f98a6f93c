/*
 * Finds the unit, then reads, verifies and reconnects through one client, printing why a step
 * failed and handing the result back to the caller. A successful find() has to come first: it sets
 * m_port, which reconnect() later replaces and which the message about a lost port names.
 */
#include "unit_session.h"

#include "console.h"
#include "last_port.h"
#include "messages.h"
#include "pauses.h"
#include "port_attempt_text.h"
#include "port_candidates.h"

using namespace zorvik;

UnitSession::UnitSession(QStringList ports)
    : m_unit(threadSleep, {}, unitWaits()), m_ports(std::move(ports)) {}

// Asked anew each time: an adapter plugged in again may come back under another name.
QStringList UnitSession::candidates() const {
    // Ports named by the caller replace the system's list altogether; the last port that answered
    // counts only when none was named.
    return m_ports.isEmpty() ? systemCandidatePorts(lastAnsweredPort()) : m_ports;
}

bool UnitSession::find() {
    const QStringList candidates = this->candidates();
    if (candidates.isEmpty()) {
        printError(QStringLiteral("the system lists no serial ports to try; name one with --port"));
        return false;
    }
    const ScanResult result = m_unit.find(candidates);
    if (!result.found) {
        sayNotFound(result);
        return false;
    }
    m_port = *result.found;
    rememberAnsweredPort(m_port);
    return true;
}

// Prints no error of its own when the unit stays away: m_port then keeps the old name, and the
// caller learns of it from the returned result.
Reconnection UnitSession::reconnect(const QString& lost) {
    const Reconnection found = m_unit.reconnect(lost, candidates());
    if (found.port) {
        m_port = *found.port;
        rememberAnsweredPort(m_port);
    }
    return found;
}

void UnitSession::sayNotFound(const ScanResult& result) {
    for (const PortAttempt& attempt : result.attempts) {
        printError(QStringLiteral("%1: %2").arg(attempt.port, portAttemptText(attempt)));
    }
    printError(QStringLiteral("no unit answered; check the cable, the unit's power and the port name"));
}

SettingsReading UnitSession::read() {
    const SettingsReading reading = m_unit.readSettings();
    sayNotAccepted(reading);
    return reading;
}

WriteCheck UnitSession::verify(const PendingWrite& pending) {
    // This scans again, but m_port is left as it was. A failed scan is told port by port; a scan
    // that found a port but brought no reading prints nothing here, so the caller has to go by the
    // returned check.
    const WriteVerification verification = m_unit.verifyWrite(pending);
    if (!verification.scan.found) {
        sayNotFound(verification.scan);
    } else if (verification.reading) {
        sayNotAccepted(*verification.reading);
    }
    return verification.check;
}

// Prints nothing for an accepted reading, so callers can pass every reading through without
// testing it first.
void UnitSession::sayNotAccepted(const SettingsReading& reading) {
    switch (reading.outcome) {
        case SettingsReading::Outcome::Accepted:
            break;
        case SettingsReading::Outcome::PortLost:
            printError(lostUnitText(m_port));
            break;
        case SettingsReading::Outcome::Short:
            printError(QStringLiteral("settings reply of %1, not %2")
                           .arg(byteCountText(reading.bytesRead))
                           .arg(reading.bytesExpected));
            break;
        case SettingsReading::Outcome::BadStatus:
            printError(
                QStringLiteral("the unit reports status %1 with its settings").arg(reading.reply.status));
            break;
    }
}
