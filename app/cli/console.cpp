/*
 * Writes results to stdout and messages to stderr, and remembers whether stdout has failed. Both
 * print functions go through writeOutput(), which reports the first failure and from then on
 * writes nothing. finishOutput() makes the last check, for output still in the buffer.
 */
#include "console.h"

#include <QMessageLogContext>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "terminal.h"

namespace {

bool g_outputFailed = false;
// Known before any signal can arrive; asking the system is no call for a signal handler.
bool g_stdoutIsTerminal = false;

void printQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    printError(qFormatLogMessage(type, context, message));
}

void reportFailedOutput() {
    // Taken before anything else, as printing the message may change errno.
    const int error = errno;
    g_outputFailed = true;
    printError(
        QStringLiteral("cannot write to standard output: %1")
            .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write error")));
}

bool writeOutput(const QString& text) {
    if (g_outputFailed) {
        return false;
    }
    if (!writeText(stdout, text)) {
        reportFailedOutput();
        return false;
    }
    return true;
}

}  // namespace

void setUpConsole() {
    prepareStreams();
    g_stdoutIsTerminal = isTerminal(stdout);
    qInstallMessageHandler(printQtMessage);
}

bool printLine(const QString& line) {
    return writeOutput(line + QLatin1Char('\n'));
}

bool printRaw(const QString& text) {
    return writeOutput(text);
}

bool outputFailed() {
    return g_outputFailed;
}

bool finishOutput() {
    // Cleared so that an old, unrelated error is not given as the reason when only the stream's
    // error flag is set; the message then says "write error".
    errno = 0;
    if (!g_outputFailed && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        reportFailedOutput();
    }
    return !g_outputFailed;
}

void printError(const QString& line) {
    writeText(stderr, QStringLiteral("zorvik-cli: ") + line + QLatin1Char('\n'));
}

bool stdoutIsTerminal() {
    return g_stdoutIsTerminal;
}

void startNewTerminalLine() {
    if (g_stdoutIsTerminal) {
        writeNewlineToStdout();
    }
}
