#pragma once

#include <QString>
#include <cstdio>

// What differs between the systems in how the tool writes its two streams (terminal_posix.cpp,
// terminal_windows.cpp).

// Once, before anything is written: a closed pipe must fail a write, not end the tool.
void prepareStreams();
bool isTerminal(std::FILE* stream);
// Writes `text` and flushes it: UTF-8 into a file or a pipe, and on a terminal so that it shows every
// character (a Windows console takes UTF-16, whatever its code page). False when it did not go out whole,
// with errno set where the system gave a reason.
bool writeText(std::FILE* stream, const QString& text);
// Async-signal-safe: a newline on stdout.
void writeNewlineToStdout();

// For the long commands. A classic Windows console holds every write while text in it is selected, and
// with QuickEdit a click in the window starts a selection: while this lives QuickEdit is off on stdin's
// console, and its input mode is put back as it was after (terminal_windows.h). Nothing on Linux, nor
// when stdin is no console.
class QuickEditOff {
public:
    QuickEditOff();
    ~QuickEditOff();
    QuickEditOff(const QuickEditOff&) = delete;
    QuickEditOff& operator=(const QuickEditOff&) = delete;
};
