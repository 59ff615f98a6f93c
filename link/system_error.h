#pragma once

#include <QString>

namespace zorvik {

// The reason the system gave for the call that just failed, as its own number: errno on Linux, the Win32
// error code (GetLastError) on Windows, where Qt's file calls and the port's calls set no errno. Shared by
// the ports the link opens and the files the programs keep.
int lastSystemError();
// The reason to give for an input or output call that failed without the system saying why: EIO on Linux,
// ERROR_IO_DEVICE on Windows.
int unexplainedIoError();
// Forgets the last reason, so that a failure the system gave no reason for is told by a 0.
void clearSystemError();
// The system's own words for `code`, in the system's language, without the line break and the full stop
// Windows ends them with: "No space left on device", "The semaphore timeout period has expired".
QString systemErrorText(int code);

}  // namespace zorvik
