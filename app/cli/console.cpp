#include "console.h"

#include <unistd.h>

#include <QMessageLogContext>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

bool g_outputFailed = false;
// Known before any signal can arrive; isatty() is no call for a signal handler.
bool g_stdoutIsTerminal = false;

void printQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    printError(qFormatLogMessage(type, context, message));
}

bool writeFlushed(std::FILE* stream, const QByteArray& bytes) {
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

void reportFailedOutput() {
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
    if (!writeFlushed(stdout, text.toUtf8())) {
        reportFailedOutput();
        return false;
    }
    return true;
}

}  // namespace

void setUpConsole() {
    std::signal(SIGPIPE, SIG_IGN);
    g_stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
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
    errno = 0;
    if (!g_outputFailed && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        reportFailedOutput();
    }
    return !g_outputFailed;
}

void printError(const QString& line) {
    writeFlushed(stderr, (QStringLiteral("zorvik-cli: ") + line + QLatin1Char('\n')).toUtf8());
}

bool stdoutIsTerminal() {
    return g_stdoutIsTerminal;
}

void startNewTerminalLine() {
    if (g_stdoutIsTerminal) {
        const char newline = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, &newline, 1);
    }
}
