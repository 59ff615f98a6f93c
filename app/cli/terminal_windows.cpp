#include "terminal.h"

#include <io.h>

#include <atomic>
#include <cerrno>

#include "terminal_windows.h"

namespace {

// What turnQuickEditOff() changed, for restoreConsoleInput(): the console's thread may put it back while
// the main thread does too. Set before g_inputChanged.
HANDLE g_input = nullptr;
DWORD g_inputModeBefore = 0;
std::atomic<bool> g_inputChanged{false};

// The console behind `stream`, or nothing when it goes to a file or a pipe.
HANDLE consoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

// Windows has no SIGPIPE: a write to a closed pipe fails by itself.
void prepareStreams() {}

bool isTerminal(std::FILE* stream) {
    return consoleOf(stream) != nullptr;
}

bool writeText(std::FILE* stream, const QString& text) {
    errno = 0;
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        DWORD written = 0;
        const auto length = static_cast<DWORD>(text.size());
        return ::WriteConsoleW(console, text.utf16(), length, &written, nullptr) && written == length;
    }
    const QByteArray bytes = text.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

void writeNewlineToStdout() {
    if (const HANDLE console = consoleOf(stdout)) {
        DWORD written = 0;
        ::WriteConsoleW(console, L"\n", 1, &written, nullptr);
    }
}

void turnQuickEditOff(const ConsoleInputCalls& calls) {
    const HANDLE input = calls.getStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == INVALID_HANDLE_VALUE || input == nullptr || !calls.getConsoleMode(input, &mode)) {
        return;
    }
    // Without ENABLE_EXTENDED_FLAGS the console leaves QuickEdit as it is.
    const DWORD withoutQuickEdit = (mode | ENABLE_EXTENDED_FLAGS) & ~DWORD{ENABLE_QUICK_EDIT_MODE};
    if (withoutQuickEdit == mode || !calls.setConsoleMode(input, withoutQuickEdit)) {
        return;
    }
    g_input = input;
    g_inputModeBefore = mode;
    g_inputChanged = true;
}

void restoreConsoleInput(const ConsoleInputCalls& calls) {
    if (g_inputChanged.exchange(false)) {
        calls.setConsoleMode(g_input, g_inputModeBefore);
    }
}

QuickEditOff::QuickEditOff() {
    turnQuickEditOff();
}

QuickEditOff::~QuickEditOff() {
    restoreConsoleInput();
}
