/*
 * Maps each outcome of a port attempt to a fixed phrase; only a wrong answer and a failed open add
 * details from the attempt.
 */
#include "port_attempt_text.h"

using zorvik::PortAttempt;
using zorvik::PortOutcome;

QString portAttemptText(const PortAttempt& attempt) {
    switch (attempt.outcome) {
        case PortOutcome::Found:
            return QStringLiteral("the unit answered");
        case PortOutcome::NoAnswer:
            return QStringLiteral("opened, but nothing answered the greeting");
        case PortOutcome::WrongAnswer:
            // Two hex digits, padded with zero: an answer of 10 reads 0x0a, and a missing one
            // reads 0x00.
            return QStringLiteral("a device answered 0x%1, which is not the unit")
                .arg(attempt.answer.value_or(0), 2, 16, QLatin1Char('0'));
        case PortOutcome::Missing:
            return QStringLiteral("no such port");
        case PortOutcome::NotASerialPort:
            return QStringLiteral("not a serial port");
        case PortOutcome::Busy:
            return QStringLiteral("in use by another program; close it and try again");
        case PortOutcome::PermissionDenied:
            return QStringLiteral("no permission to open it; add the user to the group dialout");
        case PortOutcome::OpenFailed:
            // Without a reason the shorter text is used, so the message does not end in a bare
            // colon.
            return attempt.reason.isEmpty()
                       ? QStringLiteral("the system would not open it")
                       : QStringLiteral("the system would not open it: ") + attempt.reason;
    }
    // With no default case, compilers can warn when a new outcome lacks its text.
    return {};
}
