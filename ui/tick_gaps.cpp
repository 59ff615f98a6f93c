/*
 * Learns the usual interval from the first ticks, then judges each tick against the one before it.
 * add holds stamps until kUsualTicks have come; finish takes their median and replays them through
 * judge, where later stamps go directly. A shorter recording needs finish after its last tick, or
 * its gaps stay unfound.
 */
#include "tick_gaps.h"

#include <algorithm>

std::int64_t usualTickIntervalMs(const std::vector<TickStamp>& firstTicks) {
    std::vector<std::int64_t> intervals;
    for (std::size_t i = 1; i < firstTicks.size(); ++i) {
        const TickStamp& before = firstTicks[i - 1];
        const TickStamp& after = firstTicks[i];
        if (after.sample == before.sample + 1 && after.timeMs > before.timeMs) {
            intervals.push_back(after.timeMs - before.timeMs);
        }
    }
    if (intervals.empty()) {
        return 0;
    }
    // For an even number of intervals this is the upper middle: 10, 10, 20, 30 give 20.
    const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

bool ticksMissingBetween(const TickStamp& before, const TickStamp& after, std::int64_t usualMs) {
    // A repeated or falling sample number counts as a gap too.
    if (after.sample != before.sample + 1) {
        return true;
    }
    // Twice the time is 3 usual intervals: whole milliseconds, no rounding.
    return usualMs > 0 && 2 * (after.timeMs - before.timeMs) > 3 * usualMs;
}

void TickGaps::add(const TickStamp& stamp) {
    if (m_settled) {
        judge(stamp);
        return;
    }
    m_first.push_back(stamp);
    if (static_cast<int>(m_first.size()) == kUsualTicks) {
        finish();
    }
}

void TickGaps::finish() {
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_usualMs = usualTickIntervalMs(m_first);
    for (const TickStamp& stamp : m_first) {
        judge(stamp);
    }
    m_first.clear();
    m_first.shrink_to_fit();
}

void TickGaps::judge(const TickStamp& stamp) {
    // The first tick has no predecessor; m_count is still this stamp's own index.
    if (m_count > 0 && ticksMissingBetween(m_last, stamp, m_usualMs)) {
        m_after.push_back(m_count);
    }
    m_last = stamp;
    ++m_count;
}
