/*
 * A one-way latch: cross() sets the flag under the mutex, so no waiter misses the wake-up.
 */
#include "finish_line.h"

void FinishLine::cross() {
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_crossed.notify_all();
}

bool FinishLine::waitUntilCrossed(std::chrono::milliseconds grace) {
    std::unique_lock lock(m_mutex);
    return m_crossed.wait_for(lock, grace, [this] { return m_done; });
}
