#include "interrupt_handler.h"

#include <csignal>

namespace {

void (*g_onInterrupt)() = nullptr;

void onSignal(int) {
    g_onInterrupt();
}

}  // namespace

void installInterruptHandler(void (*onInterrupt)()) {
    g_onInterrupt = onInterrupt;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler goes with the first signal of each kind, so the next one ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

QString interruptRequestsHelp() {
    return QStringLiteral("SIGINT or SIGTERM");
}
