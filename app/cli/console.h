#pragma once

#include <QString>

// The tool's two streams. Results go to stdout, everything else to stderr, so that a script can take
// stdout as it is. Each line is flushed at once: a pipe must see samples as they come.
void printLine(const QString& line);
// Prefixed with the program's name.
void printError(const QString& line);
// For output that draws over itself (a progress bar on a terminal): no newline added.
void printRaw(const QString& text);
bool stdoutIsTerminal();
