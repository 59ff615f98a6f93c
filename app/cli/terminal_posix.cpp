/*
 * Writes the tool's output on POSIX systems: text goes out as UTF-8 through stdio and is flushed
 * at once, while the lone newline bypasses stdio with a bare write().
 */
#include "terminal.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

void prepareStreams() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

bool writeText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Cleared first, so that a failure without a reason of its own does not show an older call's
    // errno.
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

// A terminal's selection holds no output.
QuickEditOff::QuickEditOff() = default;
QuickEditOff::~QuickEditOff() = default;

void writeNewlineToStdout() {
    const char newline = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, &newline, 1);
}
