#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zorvik {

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
    // The system's own words, for a port it would not open.
    QString reason;
};

struct ScanResult {
    // Where the unit answered; the link stays open on it.
    std::optional<QString> found;
    // Every port tried, in order, the one found last.
    std::vector<PortAttempt> attempts;
};

// Called once per port as soon as its outcome is known, so a front end can show progress.
using AttemptSeen = std::function<void(const PortAttempt&)>;

}  // namespace zorvik
