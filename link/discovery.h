#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "serial_link.h"

namespace zorvik {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Blocks the calling thread; the window passes a sleeper of its own that keeps it painting.
void threadSleep(std::chrono::milliseconds duration);

// What one candidate port turned out to be.
enum class PortOutcome {
    Found,             // the unit answered the greeting
    NoAnswer,          // opened, but nothing came back in time
    WrongAnswer,       // opened, and something else answered
    Missing,           // no such port
    NotASerialPort,    // a folder, a plain file, a device that is no terminal
    Busy,              // another program holds it
    PermissionDenied,  // this user may not open it
    OpenFailed,        // the system refused it for another reason
};

struct PortAttempt {
    QString port;
    PortOutcome outcome = PortOutcome::NoAnswer;
    // The byte that came back, for WrongAnswer.
    std::optional<std::uint8_t> answer;
};

struct ScanResult {
    // Where the unit answered; the link stays open on it.
    std::optional<QString> found;
    // Every port tried, in order, the one found last.
    std::vector<PortAttempt> attempts;
};

// Finds the unit by greeting one candidate port after another; on success the link stays open on it.
class Discovery {
public:
    // Called once per port as soon as its outcome is known, so a front end can show progress.
    using AttemptSeen = std::function<void(const PortAttempt&)>;

    Discovery(SerialLink& link, Sleeper sleep);

    ScanResult scan(const QStringList& candidates, const AttemptSeen& seen = {});

private:
    PortAttempt greet(const QString& name);

    SerialLink& m_link;
    Sleeper m_sleep;
};

}  // namespace zorvik
