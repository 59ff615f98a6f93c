#include "interrupt_handler.h"

#include <windows.h>

#include "interrupt.h"

namespace {

void (*g_onInterrupt)() = nullptr;

// Runs in a thread of its own that the console starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || interrupted()) {
        // Passed on: the system's own handler ends the program.
        return FALSE;
    }
    g_onInterrupt();
    return TRUE;
}

}  // namespace

void installInterruptHandler(void (*onInterrupt)()) {
    g_onInterrupt = onInterrupt;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

QString interruptRequestsHelp() {
    return QStringLiteral("Ctrl+C or Ctrl+Break");
}
