/*
 * Pins down when ticks count as missing from a recording, from the single step up to the whole
 * sequence. Two table tests check the step rule and the usual interval that rule is given. The
 * last test feeds generated stamps one at a time through gapsOf and compares the places where gaps
 * are reported, for short and long recordings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tick_gaps.h"

namespace {

constexpr std::int64_t kUsualMs = 100;

// The sample must go up by exactly one, so a repeat counts as missing even at the usual pace. The
// time limit is exclusive: 150 ms passes, 151 does not. With an interval of 0 only the samples
// decide.
TEST(TickGapsTest, TicksAreMissingWhereTheSampleJumpsOrTheTimeJumpsFar) {
    const struct {
        const char* what;
        TickStamp before;
        TickStamp after;
        std::int64_t usualMs;
        bool missing;
    } cases[] = {
        {"steady", {7, 1000}, {8, 1100}, kUsualMs, false},
        {"late, but within one and a half", {7, 1000}, {8, 1150}, kUsualMs, false},
        {"just over one and a half", {7, 1000}, {8, 1151}, kUsualMs, true},
        {"time jump", {7, 1000}, {8, 6000}, kUsualMs, true},
        {"sample jump", {7, 1000}, {9, 1100}, kUsualMs, true},
        {"sample jump, no usual interval", {7, 1000}, {9, 1100}, 0, true},
        {"same sample again", {7, 1000}, {7, 1100}, kUsualMs, true},
        {"clock set back", {7, 1000}, {8, -3'600'000}, kUsualMs, false},
        {"time jump, no usual interval", {7, 1000}, {8, 6000}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ticksMissingBetween(c.before, c.after, c.usualMs), c.missing) << c.what;
    }
}

// In the jitter row the steps are 98, 103, 99 and 99, so the median is 99. In the outage row the
// 4900 ms step is outvoted by three of 100.
TEST(TickGapsTest, TheUsualIntervalIsTheMedianOfTheFirstSteadySteps) {
    const struct {
        const char* what;
        std::vector<TickStamp> ticks;
        std::int64_t usualMs;
    } cases[] = {
        {"none", {}, 0},
        {"one tick", {{1, 0}}, 0},
        {"steady", {{1, 0}, {2, 100}, {3, 200}, {4, 300}}, 100},
        {"an outage early on", {{1, 0}, {2, 100}, {3, 5000}, {4, 5100}, {5, 5200}}, 100},
        {"a sample jump is no step", {{1, 0}, {5, 900}, {6, 1000}}, 100},
        {"a clock set back is no step", {{1, 0}, {2, -50'000}, {3, -49'900}, {4, -49'800}}, 100},
        {"jitter", {{1, 0}, {2, 98}, {3, 201}, {4, 300}, {5, 399}}, 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usualTickIntervalMs(c.ticks), c.usualMs) << c.what;
    }
}

std::vector<int> gapsOf(const std::vector<TickStamp>& ticks) {
    TickGaps gaps;
    for (const TickStamp& tick : ticks) {
        gaps.add(tick);
    }
    // Called once the last tick is in and before the result is read.
    gaps.finish();
    return gaps.after();
}

// Ticks 100 ms apart from sample 1 on, with the ticks at the given places left out.
std::vector<TickStamp> steadyWithout(int count, const std::vector<int>& leftOut) {
    std::vector<TickStamp> ticks;
    for (int i = 0; i < count; ++i) {
        // Places count from 0 and samples from 1, so leaving out place 3 makes sample 3 follow
        // straight on to 5.
        if (std::find(leftOut.begin(), leftOut.end(), i) == leftOut.end()) {
            ticks.push_back({i + 1, kUsualMs * i});
        }
    }
    return ticks;
}

TEST(TickGapsTest, ARecordingIsJudgedTickByTickWhateverItsLength) {
    EXPECT_EQ(gapsOf(steadyWithout(10, {})), std::vector<int>{});
    // A gap is given as the number of ticks kept before it, so two neighbours left out make one
    // gap. In the long run below, 50 ticks precede the first hole, 50 more the second and 397 more
    // the third: 50, 100, 497.
    EXPECT_EQ(gapsOf(steadyWithout(10, {3, 4})), std::vector<int>{3});
    // Before, at and after the ticks the usual interval is taken from.
    EXPECT_EQ(gapsOf(steadyWithout(1000, {50, 101, 102, 500})), (std::vector<int>{50, 100, 497}));

    // A time jump with the samples following on: no tick was taken for ten seconds.
    std::vector<TickStamp> late = steadyWithout(300, {});
    // Shifting all the later ticks leaves one long step, from 19900 to 30000 ms, and the steps
    // after it stay at 100.
    for (std::size_t i = 200; i < late.size(); ++i) {
        late[i].timeMs += 10'000;
    }
    EXPECT_EQ(gapsOf(late), std::vector<int>{200});
}

}  // namespace
