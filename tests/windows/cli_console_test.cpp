#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "interrupt.h"
#include "interrupt_handler.h"
#include "interrupt_handler_windows.h"
#include "terminal_windows.h"

// What zorvik-cli does in a Windows console that Wine cannot show: QuickEdit off while a long command
// runs, and a console being closed waiting for the unit's release. The console is played.
using namespace std::chrono_literals;

namespace {

// The console as the calls below play it: stdin's mode, or none when stdin is no console.
struct PlayedConsole {
    std::optional<DWORD> mode;
    bool refusesModes = false;
    std::vector<DWORD> modesSet;
};
PlayedConsole g_console;
const HANDLE kInput = reinterpret_cast<HANDLE>(0x5678);

HANDLE WINAPI playedGetStdHandle(DWORD which) {
    return which == STD_INPUT_HANDLE ? kInput : INVALID_HANDLE_VALUE;
}

BOOL WINAPI playedGetConsoleMode(HANDLE handle, LPDWORD mode) {
    if (handle != kInput || !g_console.mode) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *mode = *g_console.mode;
    return TRUE;
}

BOOL WINAPI playedSetConsoleMode(HANDLE handle, DWORD mode) {
    if (handle != kInput || g_console.refusesModes) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_console.modesSet.push_back(mode);
    g_console.mode = mode;
    return TRUE;
}

// A classic console's default input mode: QuickEdit and insert on, with the extended flags.
constexpr DWORD kDefaultMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                               ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
                               ENABLE_EXTENDED_FLAGS | ENABLE_AUTO_POSITION;

TEST(WindowsQuickEdit, IsOffWhileACommandRunsAndTheModeAsItWasAfter) {
    ConsoleInputCalls played;
    played.getStdHandle = playedGetStdHandle;
    played.getConsoleMode = playedGetConsoleMode;
    played.setConsoleMode = playedSetConsoleMode;
    const DWORD withoutExtendedFlags = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_QUICK_EDIT_MODE;
    struct Case {
        const char* name;
        PlayedConsole console;
        // What is set while the command runs, then at its end.
        std::vector<DWORD> whileRunning;
        std::vector<DWORD> after;
    };
    const std::vector<Case> cases{
        {"QuickEdit on", {kDefaultMode}, {kDefaultMode & ~DWORD{ENABLE_QUICK_EDIT_MODE}}, {kDefaultMode}},
        // The extended flags are set too, or the console would keep QuickEdit as it is.
        {"QuickEdit on, the extended flags off",
         {withoutExtendedFlags},
         {(withoutExtendedFlags | ENABLE_EXTENDED_FLAGS) & ~DWORD{ENABLE_QUICK_EDIT_MODE}},
         {withoutExtendedFlags}},
        {"QuickEdit off already", {kDefaultMode & ~DWORD{ENABLE_QUICK_EDIT_MODE}}, {}, {}},
        {"stdin no console (a pipe, a file)", {std::nullopt}, {}, {}},
        {"a console that refuses the mode", {kDefaultMode, true}, {}, {}},
    };
    for (const Case& c : cases) {
        g_console = c.console;
        turnQuickEditOff(played);
        EXPECT_EQ(g_console.modesSet, c.whileRunning) << c.name;
        g_console.modesSet.clear();
        restoreConsoleInput(played);
        // Ctrl+C pressed again and the command ending meanwhile put the mode back once between them.
        restoreConsoleInput(played);
        EXPECT_EQ(g_console.modesSet, c.after) << c.name;
    }
}

std::atomic<int> g_stopsAsked{0};

void askToStop() {
    ++g_stopsAsked;
}

// The main thread as a command runs it: it stops once asked, releases the unit, finishes.
struct PlayedMainThread {
    std::atomic<bool> finished{false};
    std::thread thread{[this] {
        while (g_stopsAsked == 0) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(200ms);
        finished = true;
        markFinished();
    }};
};

// The system ends the tool once the handler returns: it must wait for the unit's release.
TEST(WindowsConsoleEvents, ClosingTheConsoleAsksToStopAndWaitsForTheMainThreadToFinish) {
    installInterruptHandler(askToStop);
    PlayedMainThread main;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(onConsoleEvent(CTRL_CLOSE_EVENT), TRUE);
    EXPECT_TRUE(main.finished) << "the handler returned before the main thread was done";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the handler waited on after the main thread";
    main.thread.join();
    EXPECT_EQ(g_stopsAsked, 1);
}

TEST(WindowsConsoleEvents, CtrlCAndCtrlBreakAskToStopWithoutWaiting) {
    installInterruptHandler(askToStop);
    for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
        g_stopsAsked = 0;
        EXPECT_EQ(onConsoleEvent(event), TRUE) << event;
        EXPECT_EQ(g_stopsAsked, 1) << event;
    }
    g_stopsAsked = 0;
    EXPECT_EQ(onConsoleEvent(CTRL_LOGOFF_EVENT), FALSE) << "passed on to the system";
    EXPECT_EQ(g_stopsAsked, 0);
}

}  // namespace
