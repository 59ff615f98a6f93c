#pragma once

#include <cstdint>
#include <vector>

// When a recorded tick was taken: its sample number and its recorded time.
struct TickStamp {
    std::int64_t sample = 0;
    std::int64_t timeMs = 0;
};

// The test's usual tick interval: the median of the intervals between the first ticks whose sample numbers
// follow on and whose time went forward, so that neither an outage nor a clock set back early in the test
// moves it. 0 when there is no such interval.
std::int64_t usualTickIntervalMs(const std::vector<TickStamp>& firstTicks);

// Whether ticks are missing between two ticks that follow each other in a file: the sample number jumped,
// or the time went forward by more than one and a half usual intervals. A clock set back is no gap.
bool ticksMissingBetween(const TickStamp& before, const TickStamp& after, std::int64_t usualMs);

// Finds the gaps of a recording read tick by tick. The first ticks are held until they tell the usual
// interval; every later tick is judged as it comes.
class TickGaps {
public:
    // The ticks the usual interval is taken from.
    static constexpr int kUsualTicks = 101;

    void add(const TickStamp& stamp);
    // Judges the ticks still held, for a recording shorter than kUsualTicks.
    void finish();

    // The ticks a gap comes before, in file order: ticks are missing between tick i - 1 and tick i.
    const std::vector<int>& after() const { return m_after; }

private:
    void judge(const TickStamp& stamp);

    std::vector<TickStamp> m_first;
    std::int64_t m_usualMs = 0;
    bool m_settled = false;
    int m_count = 0;
    TickStamp m_last;
    std::vector<int> m_after;
};
