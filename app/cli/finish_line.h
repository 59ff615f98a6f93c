#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The main thread done with the unit, told to a thread of the system's that must not end the tool before:
// a Windows console being closed ends it as soon as its handler returns.
class FinishLine {
public:
    // From the main thread, once its work is over.
    void cross();
    // True once cross() was called, at once if it was already; false when `grace` passed first.
    bool waitUntilCrossed(std::chrono::milliseconds grace);

private:
    std::mutex m_mutex;
    std::condition_variable m_crossed;
    bool m_done = false;
};
