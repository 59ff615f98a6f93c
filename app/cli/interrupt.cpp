#include "interrupt.h"

#include "console.h"

#include <QThread>
#include <algorithm>
#include <csignal>

using namespace std::chrono_literals;

namespace {

// How late a stop request may be noticed while waiting.
constexpr auto kInterruptCheck = 20ms;

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_startNewLine = 0;

void onSignal(int) {
    if (g_interrupted == 0 && g_startNewLine != 0) {
        startNewTerminalLine();
    }
    g_interrupted = 1;
}

}  // namespace

void catchInterrupts(OnInterrupt terminal) {
    g_startNewLine = terminal == OnInterrupt::StartNewLine ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return g_interrupted != 0;
}

bool sleepUnlessInterrupted(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!interrupted()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            return true;
        }
        QThread::msleep(
            static_cast<unsigned long>(std::min(left, std::chrono::milliseconds(kInterruptCheck)).count()));
    }
    return false;
}
