#pragma once

// What zorvik-cli tells a calling script; documented in --help and in the manual page.
enum class ExitCode {
    Ok = 0,
    UnitNotFound = 1,      // no candidate port answered the greeting, or the unit was lost on the way
    Usage = 2,             // bad command line or bad settings file; nothing was sent
    WriteNotKept = 3,      // the unit answered after the write but does not hold every value written
    BadReply = 4,          // a short or rejected reply, or a measurement that failed its checks
    OutputFailed = 5,      // stdout could not be written (a closed pipe, a full disk); nothing else failed
    WriteUnchecked = 6,    // the settings went out whole, but could not be read back: the unit may hold them
    ValuesOutOfRange = 7,  // read: the unit holds values the window cannot edit as they are
    Interrupted = 130,     // calibrate or measure stopped by SIGINT or SIGTERM; the unit was released
};

inline int toInt(ExitCode code) {
    return static_cast<int>(code);
}
