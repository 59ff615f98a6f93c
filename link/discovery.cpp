/*
 * Tries the candidate ports in the order given until one answers the greeting, keeping a record of
 * each attempt. A refused open is translated into a port outcome. A port that opens gets the hello
 * command, and its reply, or silence, decides the rest. All attempts share one link, so a port
 * that fails the greeting is closed before the next is opened.
 */
#include "discovery.h"

#include "link_logging.h"
#include "protocol.h"

namespace zorvik {
namespace {

PortOutcome refusedAs(OpenResult result) {
    switch (result) {
        case OpenResult::Missing:
            return PortOutcome::Missing;
        case OpenResult::NotASerialPort:
            return PortOutcome::NotASerialPort;
        case OpenResult::Busy:
            return PortOutcome::Busy;
        case OpenResult::PermissionDenied:
            return PortOutcome::PermissionDenied;
        case OpenResult::Opened:
        case OpenResult::Failed:
            break;
    }
    return PortOutcome::OpenFailed;
}

}  // namespace

Discovery::Discovery(SerialLink& link, Sleeper sleep) : m_link(link), m_sleep(std::move(sleep)) {}

ScanResult Discovery::scan(const QStringList& candidates, const AttemptSeen& seen) {
    ScanResult result;
    for (const QString& name : candidates) {
        result.attempts.push_back(greet(name));
        if (seen) {
            seen(result.attempts.back());
        }
        // The remaining candidates stay untouched, because opening another port would use the link
        // that now holds the unit.
        if (result.attempts.back().outcome == PortOutcome::Found) {
            result.found = name;
            qCInfo(lcLink) << "unit found on" << name;
            break;
        }
    }
    return result;
}

PortAttempt Discovery::greet(const QString& name) {
    PortAttempt attempt;
    attempt.port = name;
    const PortOpening opening = m_link.open(name);
    m_sleep(kCommandSettle);
    if (opening.result != OpenResult::Opened) {
        attempt.outcome = refusedAs(opening.result);
        attempt.reason = opening.reason;
        return attempt;
    }
    m_link.SendCommand(CMD_HELLO);
    m_sleep(kHelloWait);
    // Clears what an earlier read may have left, so an old HELLO_ACK cannot pass for this port's
    // answer.
    m_link.IoBuffer[0] = 0;
    const std::uint8_t answer = m_link.ReadByte();
    // BytesRead is checked as well as the value, since silence also returns a byte.
    if (m_link.BytesRead > 0 && answer == HELLO_ACK) {
        attempt.outcome = PortOutcome::Found;
        return attempt;
    }
    if (m_link.BytesRead > 0) {
        attempt.outcome = PortOutcome::WrongAnswer;
        attempt.answer = answer;
    } else {
        attempt.outcome = PortOutcome::NoAnswer;
    }
    m_link.SendCommand(CMD_RELEASE);
    m_link.close();
    return attempt;
}

}  // namespace zorvik
