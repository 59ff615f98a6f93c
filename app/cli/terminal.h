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
