/*
 * Exercises FinishLine from both ends: a wait that a second thread ends by crossing the line, and
 * one that nobody ends, so its grace runs out. Both are timed on the steady clock, which a change
 * of the system time does not move.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "finish_line.h"

using namespace std::chrono_literals;

namespace {

// The main thread's release of the unit, played: it ends `after` the wait began.
void finishAfter(FinishLine& line, std::atomic<bool>& finished, std::chrono::milliseconds after) {
    std::this_thread::sleep_for(after);
    // Set before cross(), so a waiter woken by the crossing finds it true; in the other order the
    // check after the wait could fail by chance.
    finished = true;
    line.cross();
}

TEST(FinishLine, AWaitEndsWhenTheMainThreadFinishesAndNotBefore) {
    FinishLine line;
    std::atomic<bool> finished{false};
    std::thread main(finishAfter, std::ref(line), std::ref(finished), 100ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(line.waitUntilCrossed(10s));
    EXPECT_TRUE(finished) << "the wait ended before the main thread was done";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s)
        << "the wait went on after the main thread was done";
    main.join();
    EXPECT_TRUE(line.waitUntilCrossed(0ms)) << "once crossed, crossed for every later wait";
}

TEST(FinishLine, AWaitGivesUpWhenTheGraceIsOver) {
    FinishLine line;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(line.waitUntilCrossed(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

}  // namespace
