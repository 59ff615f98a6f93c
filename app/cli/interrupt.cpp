#include "interrupt.h"

#include "console.h"
#include "finish_line.h"
#include "interrupt_handler.h"

#include <QThread>
#include <algorithm>
#include <atomic>

using namespace std::chrono_literals;

namespace {

// How late a stop request may be noticed while waiting.
constexpr auto kInterruptCheck = 20ms;

// Atomic: on Windows the request comes in a thread of its own. Lock-free, so a signal handler may touch it.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_startNewLine{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Never destroyed: a closing console's thread may still wait on it while the program exits.
FinishLine* const g_finished = new FinishLine;

void onInterrupt() {
    if (!g_interrupted && g_startNewLine) {
        startNewTerminalLine();
    }
    g_interrupted = true;
}

}  // namespace

void catchInterrupts(OnInterrupt terminal) {
    g_startNewLine = terminal == OnInterrupt::StartNewLine;
    installInterruptHandler(onInterrupt);
}

bool interrupted() {
    return g_interrupted;
}

void markFinished() {
    g_finished->cross();
}

bool waitUntilFinished(std::chrono::milliseconds grace) {
    return g_finished->waitUntilCrossed(grace);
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
