#include "console.h"

#include <unistd.h>

#include <cstdio>

namespace {

void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

}  // namespace

void printLine(const QString& line) {
    write(stdout, line + QLatin1Char('\n'));
}

void printError(const QString& line) {
    write(stderr, QStringLiteral("zorvik-cli: ") + line + QLatin1Char('\n'));
}

void printRaw(const QString& text) {
    write(stdout, text);
}

bool stdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}
