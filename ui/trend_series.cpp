#include "trend_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fresh_memory.h"
#include "spare_room.h"

namespace {

constexpr float kNoLower = std::numeric_limits<float>::infinity();
constexpr float kNoUpper = -std::numeric_limits<float>::infinity();

// Comparisons rather than std::min/max so that a NaN value widens nothing.
void widen(float value, float& lower, float& upper) {
    if (value < lower) {
        lower = value;
    }
    if (value > upper) {
        upper = value;
    }
}

// An empty block has lower > upper (infinite both), so each bound is merged on its own side only.
void merge(float blockLower, float blockUpper, float& lower, float& upper) {
    if (blockLower < lower) {
        lower = blockLower;
    }
    if (blockUpper > upper) {
        upper = blockUpper;
    }
}

}  // namespace

void TrendSeries::Add(double value, int label, TickMark mark) {
    const float stored = static_cast<float>(value);
    if (m_values.empty()) {
        m_min = kNoLower;
        m_max = kNoUpper;
    }
    const long long index = static_cast<long long>(m_values.size());
    if (m_runs.empty() || static_cast<long long>(label) !=
                              m_runs.back().firstLabel + (index - m_runs.back().firstIndex - 1) + 1) {
        m_runs.push_back({static_cast<int>(index), label});
    }
    if (mark != TickMark::None) {
        (mark == TickMark::Failed ? m_failed : m_overLimit).push_back(static_cast<int>(index));
    }
    m_values.push_back(stored);
    widen(stored, m_min, m_max);
    // Checked here, not in the call: seven points in eight complete no block.
    if (m_values.size() % kFanOut == 0) {
        summarizeTail();
    }
    if (m_changed) {
        m_changed();
    }
}

void TrendSeries::Clear() {
    // A cleared week-long history should give its memory back, not keep the capacity.
    std::vector<float>().swap(m_values);
    std::vector<LabelRun>().swap(m_runs);
    std::vector<int>().swap(m_failed);
    std::vector<int>().swap(m_overLimit);
    std::vector<std::vector<Block>>().swap(m_levels);
    m_min = 0;
    m_max = 0;
    if (m_changed) {
        m_changed();
    }
}

int TrendSeries::label(int i) const {
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), i, [](int index, const LabelRun& run) {
        return index < run.firstIndex;
    });
    const LabelRun& run = *std::prev(after);
    return run.firstLabel + (i - run.firstIndex);
}

TickMark TrendSeries::mark(int i) const {
    for (const TickMark mark : {TickMark::Failed, TickMark::OverLimit}) {
        if (std::binary_search(marked(mark).begin(), marked(mark).end(), i)) {
            return mark;
        }
    }
    return TickMark::None;
}

const std::vector<int>& TrendSeries::marked(TickMark mark) const {
    static const std::vector<int> none;
    switch (mark) {
        case TickMark::Failed:
            return m_failed;
        case TickMark::OverLimit:
            return m_overLimit;
        case TickMark::None:
            break;
    }
    return none;
}

// Each level only records complete blocks, so a point costs one block fold per kFanOut points per level:
// constant work on average.
void TrendSeries::summarizeTail() {
    Block block{kNoLower, kNoUpper};
    for (auto it = m_values.end() - kFanOut; it != m_values.end(); ++it) {
        widen(*it, block.lower, block.upper);
    }
    for (std::size_t level = 0;; ++level) {
        if (m_levels.size() == level) {
            m_levels.emplace_back();
        }
        std::vector<Block>& blocks = m_levels[level];
        blocks.push_back(block);
        if (blocks.size() % kFanOut != 0) {
            return;
        }
        block = {kNoLower, kNoUpper};
        for (auto it = blocks.end() - kFanOut; it != blocks.end(); ++it) {
            merge(it->lower, it->upper, block.lower, block.upper);
        }
    }
}

// Bounds of the points [first, end): climbs to the largest aligned block that fits and descends again near
// the end, so a range costs O(kFanOut * levels) whatever its length.
bool TrendSeries::accumulate(long long first, long long end, float& lower, float& upper) const {
    lower = kNoLower;
    upper = kNoUpper;
    const int levels = static_cast<int>(m_levels.size());
    int level = 0;
    long long span = 1;
    while (first < end) {
        while (level < levels && first % (span * kFanOut) == 0 && first + span * kFanOut <= end) {
            ++level;
            span *= kFanOut;
        }
        while (first + span > end) {
            --level;
            span /= kFanOut;
        }
        if (level == 0) {
            widen(m_values[static_cast<std::size_t>(first)], lower, upper);
        } else {
            const Block& block =
                m_levels[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(first / span)];
            merge(block.lower, block.upper, lower, upper);
        }
        first += span;
    }
    return lower <= upper;
}

std::optional<TrendSeries::Extent> TrendSeries::extent(int first, int last) const {
    const long long from = std::max(first, 0);
    const long long to = std::min(static_cast<long long>(last), static_cast<long long>(count()) - 1);
    float lower = 0;
    float upper = 0;
    if (from > to || !accumulate(from, to + 1, lower, upper)) {
        return std::nullopt;
    }
    return Extent{lower, upper};
}

std::optional<TrendSeries::Extent> TrendSeries::extentIn(double xLower, double xUpper) const {
    long long first = 0;
    long long last = 0;
    if (!indexRange(xLower, xUpper, first, last)) {
        return std::nullopt;
    }
    return extent(static_cast<int>(first), static_cast<int>(last));
}

// Indices of the points with x in [xLower, xUpper], unclipped but kept within [-2, count() + 1] so that
// huge or infinite bounds convert safely; false for a range that is no range.
bool TrendSeries::indexRange(double xLower, double xUpper, long long& first, long long& last) const {
    if (std::isnan(xLower) || std::isnan(xUpper) || xLower > xUpper) {
        return false;
    }
    const double low = -2.0;
    const double high = static_cast<double>(count()) + 1.0;
    first = static_cast<long long>(std::ceil(std::clamp(xLower, low, high)));
    last = static_cast<long long>(std::floor(std::clamp(xUpper, low, high)));
    return true;
}

void TrendSeries::pointsToDraw(double xLower, double xUpper, int columns, std::vector<Point>& out) const {
    out.clear();
    const long long n = count();
    if (n == 0 || columns < 1) {
        return;
    }
    long long first = 0;
    long long last = 0;
    if (!indexRange(xLower, xUpper, first, last)) {
        return;
    }
    const long long visibleFirst = std::max(first, 0LL);
    const long long visibleLast = std::min(last, n - 1);
    const long long visible = visibleLast - visibleFirst + 1;

    if (visible <= columns) {
        const long long from = std::max(visibleFirst - 1, 0LL);
        const long long to = std::min(visibleLast + 1, n - 1);
        for (long long i = from; i <= to; ++i) {
            out.push_back({static_cast<double>(i), y(static_cast<int>(i))});
        }
        return;
    }

    if (visibleFirst > 0) {
        out.push_back({static_cast<double>(visibleFirst - 1), y(static_cast<int>(visibleFirst - 1))});
    }
    for (long long column = 0; column < columns; ++column) {
        const long long begin = visibleFirst + column * visible / columns;
        const long long end = visibleFirst + (column + 1) * visible / columns;
        const double middle = 0.5 * static_cast<double>(begin + end - 1);
        float lower = 0;
        float upper = 0;
        if (!accumulate(begin, end, lower, upper)) {
            // A column of NaN only (no measurement there) breaks the line rather than bridging it.
            out.push_back({middle, std::numeric_limits<double>::quiet_NaN()});
            continue;
        }
        if (lower == upper) {
            out.push_back({middle, lower});
            continue;
        }
        // Start the column's vertical stroke at the end nearer to where the line comes from.
        const bool fromUpper = !out.empty() && !std::isnan(out.back().y) &&
                               std::abs(out.back().y - upper) < std::abs(out.back().y - lower);
        out.push_back({middle, fromUpper ? upper : lower});
        out.push_back({middle, fromUpper ? lower : upper});
    }
    if (visibleLast < n - 1) {
        out.push_back({static_cast<double>(visibleLast + 1), y(static_cast<int>(visibleLast + 1))});
    }
}

// After each mark given, skips to the next column with a search, so a long outage in view costs one mark
// per column.
void TrendSeries::marksToDraw(double xLower, double xUpper, int columns, TickMark mark,
                              std::vector<Point>& out) const {
    out.clear();
    long long first = 0;
    long long last = 0;
    if (columns < 1 || !indexRange(xLower, xUpper, first, last)) {
        return;
    }
    const long long visibleFirst = std::max(first, 0LL);
    const long long visibleLast = std::min(last, static_cast<long long>(count()) - 1);
    const long long visible = visibleLast - visibleFirst + 1;
    const std::vector<int>& indices = marked(mark);
    auto it = std::lower_bound(indices.begin(), indices.end(), visibleFirst);
    while (it != indices.end() && *it <= visibleLast) {
        const long long i = *it;
        out.push_back({static_cast<double>(i), y(static_cast<int>(i))});
        if (visible <= columns) {
            ++it;
            continue;
        }
        // The column holding i starts at or before it; the next column's start is where to look on.
        long long column = (i - visibleFirst) * columns / visible;
        while (visibleFirst + (column + 1) * visible / columns <= i) {
            ++column;
        }
        const long long nextColumn = visibleFirst + (column + 1) * visible / columns;
        it = std::lower_bound(std::next(it), indices.end(), nextColumn);
    }
}

// The pyramid's levels too, each an eighth of the one below: they are not copied as they grow either.
void TrendSeries::reserve(int points) {
    m_values.reserve(static_cast<std::size_t>(std::max(points, 0)));
    backRoomInOneGo(m_values);
    std::size_t level = 0;
    for (std::size_t blocks = m_values.capacity() / kFanOut; blocks > 0; blocks /= kFanOut, ++level) {
        if (m_levels.size() == level) {
            m_levels.emplace_back();
        }
        m_levels[level].reserve(blocks);
        backRoomInOneGo(m_levels[level]);
    }
}

void TrendSeries::squeeze() {
    giveBackMuchRoom(m_values);
    m_runs.shrink_to_fit();
    m_failed.shrink_to_fit();
    m_overLimit.shrink_to_fit();
    m_levels.shrink_to_fit();
    for (std::vector<Block>& blocks : m_levels) {
        giveBackMuchRoom(blocks);
    }
}

std::size_t TrendSeries::memoryBytes() const {
    std::size_t bytes = sizeof(*this) + m_values.capacity() * sizeof(float) +
                        m_runs.capacity() * sizeof(LabelRun) +
                        (m_failed.capacity() + m_overLimit.capacity()) * sizeof(int) +
                        m_levels.capacity() * sizeof(std::vector<Block>);
    for (const std::vector<Block>& blocks : m_levels) {
        bytes += blocks.capacity() * sizeof(Block);
    }
    return bytes;
}
