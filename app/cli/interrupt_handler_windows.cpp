#include "interrupt_handler_windows.h"

#include <chrono>

#include "interrupt.h"
#include "interrupt_handler.h"
#include "terminal_windows.h"

namespace {

void (*g_onInterrupt)() = nullptr;

// Windows ends a program about 5 s after its console was closed; waiting longer would gain nothing.
constexpr std::chrono::milliseconds kCloseGrace{4500};

}  // namespace

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_CLOSE_EVENT) {
        // The system ends the tool once this returns: until then the main thread stops at its next safe
        // point and releases the unit, as on Ctrl+C.
        g_onInterrupt();
        waitUntilFinished(kCloseGrace);
        return TRUE;
    }
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || interrupted()) {
        // Passed on: the system's own handler ends the program, the console's input mode put back first.
        restoreConsoleInput();
        return FALSE;
    }
    g_onInterrupt();
    return TRUE;
}

void installInterruptHandler(void (*onInterrupt)()) {
    g_onInterrupt = onInterrupt;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

QString interruptRequestsHelp() {
    return QStringLiteral("Ctrl+C or Ctrl+Break");
}
