#include "console.h"

#include <QDir>
#include <QMessageLogContext>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "terminal.h"

namespace {

bool g_outputFailed = false;
// --output, and whether any results went into it.
std::unique_ptr<QSaveFile> g_resultsFile;
bool g_resultsWritten = false;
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

void reportFailedResultsFile() {
    g_outputFailed = true;
    printError(QStringLiteral("--output: cannot write %1: %2")
                   .arg(QDir::toNativeSeparators(g_resultsFile->fileName()), g_resultsFile->errorString()));
}

bool writeOutput(const QString& text) {
    if (g_outputFailed) {
        return false;
    }
    if (g_resultsFile) {
        const QByteArray bytes = text.toUtf8();
        if (g_resultsFile->write(bytes) != bytes.size()) {
            reportFailedResultsFile();
            return false;
        }
        g_resultsWritten = true;
        return true;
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

QString sendResultsTo(const QString& path) {
    auto file = std::make_unique<QSaveFile>(path);
    // As text, so that on Windows each line ends in "\r\n" as it does on stdout.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Text)) {
        return QStringLiteral("cannot create %1: %2")
            .arg(QDir::toNativeSeparators(path), file->errorString());
    }
    g_resultsFile = std::move(file);
    return {};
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
    if (g_resultsFile) {
        // Without results (no unit found, a file refused) the save is dropped, and with it the made file.
        // Flushed first: Qt 6.4's commit() puts the file in place even when writing out its buffer failed.
        if (!g_outputFailed && g_resultsWritten && (!g_resultsFile->flush() || !g_resultsFile->commit())) {
            reportFailedResultsFile();
        }
        g_resultsFile.reset();
        return !g_outputFailed;
    }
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
