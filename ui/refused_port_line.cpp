/*
 * Picks the log template that matches a port attempt's outcome and fills in the port, or gives no
 * line.
 */
#include "refused_port_line.h"

#include "log_texts.h"

using zorvik::PortOutcome;

std::optional<QString> refusedPortLine(const zorvik::PortAttempt& attempt) {
    switch (attempt.outcome) {
        case PortOutcome::PermissionDenied:
            return log_texts::kNoAccessToPort.arg(attempt.port);
        case PortOutcome::Busy:
            return log_texts::kPortBusy.arg(attempt.port);
        case PortOutcome::OpenFailed:
            // Both values go in with one arg call, so a "%1" inside the port's name stays as it
            // is.
            return log_texts::kPortRefused.arg(attempt.port, attempt.reason);
        // With no default label, compilers can warn here about a new outcome.
        case PortOutcome::Found:
        case PortOutcome::NoAnswer:
        case PortOutcome::WrongAnswer:
        case PortOutcome::Missing:
        case PortOutcome::NotASerialPort:
            break;
    }
    return std::nullopt;
}
