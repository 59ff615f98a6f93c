#pragma once

#include <QString>

// The tool's two streams. Results go to stdout, everything else to stderr, so that a script can take
// stdout as it is. Each line is flushed at once: a pipe must see samples as they come.

// Once, before anything is printed: a closed pipe then fails a write instead of killing the tool, and
// Qt's own messages get the tool's prefix.
void setUpConsole();

// --output: the results go to the file `path` instead of stdout, as the same bytes. It is made now, and put
// in place by finishOutput() only once results were written whole: a run that fails leaves no part of a
// file, and a file of that name as it was. Empty when the file could be made, else why not.
QString sendResultsTo(const QString& path);

// Results. False once stdout (or the --output file) could not be written (a closed pipe, a full disk): the
// first failure is reported on stderr, and nothing more is written to stdout after it.
bool printLine(const QString& line);
// For output that draws over itself (a progress bar on a terminal): no newline added.
bool printRaw(const QString& text);
bool outputFailed();
// Flushes stdout, or puts the --output file in place, before the tool exits; false if any of its output
// was lost.
bool finishOutput();

// Prefixed with the program's name.
void printError(const QString& line);

bool stdoutIsTerminal();
// Async-signal-safe: on a terminal, moves to a new line, so that the ^C the terminal echoed is not left
// in front of the next line or of the shell's prompt.
void startNewTerminalLine();
