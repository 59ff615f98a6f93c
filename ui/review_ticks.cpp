/*
 * Packs ticks into compact columns and answers questions about them by index or by place on a time
 * axis that never steps back. Adding a tick appends an offset and a flag byte, and touches the
 * sparse lists only where a value changed, the clock went back or a line gave no measurement;
 * lookups binary search those lists. This rests on ticks being added in file order, which keeps
 * the lists sorted by index. Key lookups work in shifted axis time, while timeMs takes the shift
 * off again.
 */
#include "review_ticks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fresh_memory.h"
#include "spare_room.h"

using namespace zorvik;

namespace {

constexpr int kStatusShift = 4;
constexpr double kMsPerSecond = 1000.0;

// One low bit per line. The status sits above them, so kLineCount must not exceed kStatusShift or
// the two would overlap.
constexpr unsigned kUnmeasuredBits = (1U << kLineCount) - 1;

std::uint8_t flagsOf(const RecordedTick& tick) {
    unsigned unmeasured = 0;
    for (int line = 0; line < kLineCount; ++line) {
        if (!tick.lineMeasured(line)) {
            unmeasured |= 1U << line;
        }
    }
    return static_cast<std::uint8_t>(unmeasured | static_cast<unsigned>(tick.status) << kStatusShift);
}

// Where in `steps` tick i falls: after the last step that starts at or before it (0 before the first).
template <typename Step>
std::size_t stepsUpTo(const std::vector<Step>& steps, int i) {
    // With steps starting at 0, 10 and 20, tick 10 gives 2 and tick 9 gives 1, so the step in
    // force is the one at the result minus 1.
    const auto after = std::upper_bound(steps.begin(), steps.end(), i,
                                        [](int index, const Step& step) { return index < step.index; });
    return static_cast<std::size_t>(after - steps.begin());
}

// The first tick always gets a step, which is why lookups in these lists may subtract 1 without a
// check.
void addStep(std::vector<ReviewTicks::Step>& steps, int index, int value) {
    if (steps.empty() || steps.back().value != value) {
        steps.push_back({index, value});
    }
}

}  // namespace

void ReviewTicks::add(const RecordedTick& tick) {
    const int index = count();
    const std::int64_t shiftBefore = m_shifts.empty() ? 0 : m_shifts.back().ms;
    const std::int64_t lastAxisMs = m_lastTimeMs + shiftBefore;
    std::int64_t shiftMs = shiftBefore;
    // Example: ticks recorded at 1000, 2000 and 500 ms. The third gets a shift of 2000 + 1000 -
    // 500 = 2500 and sits at 3000; later ticks keep that shift until the clock goes back again.
    if (index > 0 && tick.timeMs < m_lastTimeMs) {
        // The clock went back: the tick goes as far after the one before it as that one went after its own.
        shiftMs = lastAxisMs + m_lastIntervalMs - tick.timeMs;
        m_shifts.push_back({index, shiftMs});
    }
    const std::int64_t axis = tick.timeMs + shiftMs;
    // Measured on the axis, not in recorded time: after a step back it repeats the earlier
    // interval instead of turning negative.
    m_lastIntervalMs = index > 0 ? axis - lastAxisMs : 0;
    m_lastTimeMs = tick.timeMs;

    // 32 bits of milliseconds reach about 49.7 days. The axis never goes back, so the difference
    // is never negative and the cast below loses nothing.
    if (m_bases.empty() || axis - m_bases.back().axisMs > std::numeric_limits<std::uint32_t>::max()) {
        m_bases.push_back({index, axis});
    }
    m_offsets.push_back(static_cast<std::uint32_t>(axis - m_bases.back().axisMs));
    m_flags.push_back(flagsOf(tick));
    // Listed once per tick, however many of its lines are unmeasured.
    if (m_flags.back() & kUnmeasuredBits) {
        m_unmeasured.push_back(index);
    }
    for (int line = 0; line < kLineCount; ++line) {
        addStep(m_steps[line], index, tick.calibration[line]);
        // Lines are visited in rising order, so the list stays sorted by tick and then line, as
        // the search in overLimitWord needs. For such a line the level field carries the unit's
        // word.
        if (tick.status == TickStatus::OverLimit && (tick.overLimitMask & (1U << line))) {
            m_overLimitWords.push_back({index, line, tick.levels[line]});
        }
    }
    addStep(m_utcOffsets, index, tick.utcOffsetMinutes);
    m_gaps.add({tick.sample, tick.timeMs});
}

// Only these two columns grow with every tick; the sparse lists grow on demand. A negative count
// is taken as 0.
void ReviewTicks::reserve(int ticks) {
    m_offsets.reserve(static_cast<std::size_t>(std::max(ticks, 0)));
    m_flags.reserve(static_cast<std::size_t>(std::max(ticks, 0)));
    backRoomInOneGo(m_offsets);
    backRoomInOneGo(m_flags);
}

void ReviewTicks::finish() {
    m_gaps.finish();
    m_bases.shrink_to_fit();
    giveBackMuchRoom(m_offsets);
    giveBackMuchRoom(m_flags);
    for (std::vector<Step>& steps : m_steps) {
        steps.shrink_to_fit();
    }
    m_utcOffsets.shrink_to_fit();
    m_shifts.shrink_to_fit();
    m_overLimitWords.shrink_to_fit();
    m_unmeasured.shrink_to_fit();
}

// A tick at 3000 on the axis under a shift of 2500 was recorded at 500. Before the first shift the
// two times are equal.
std::int64_t ReviewTicks::timeMs(int i) const {
    const std::size_t shifts = stepsUpTo(m_shifts, i);
    return axisMs(i) - (shifts > 0 ? m_shifts[shifts - 1].ms : 0);
}

int ReviewTicks::utcOffsetMinutes(int i) const {
    return m_utcOffsets[stepsUpTo(m_utcOffsets, i) - 1].value;
}

std::int64_t ReviewTicks::axisMs(int i) const {
    // The first base starts at tick 0, so for a valid i there is always one before the position
    // found.
    const auto after = std::upper_bound(m_bases.begin(), m_bases.end(), i,
                                        [](int index, const Base& base) { return index < base.firstIndex; });
    return std::prev(after)->axisMs + m_offsets[static_cast<std::size_t>(i)];
}

TickStatus ReviewTicks::status(int i) const {
    return static_cast<TickStatus>(m_flags[static_cast<std::size_t>(i)] >> kStatusShift);
}

int ReviewTicks::calibration(int i, int line) const {
    return m_steps[line][calibrationStep(i, line)].value;
}

std::size_t ReviewTicks::calibrationStep(int i, int line) const {
    return stepsUpTo(m_steps[line], i) - 1;
}

// lower_bound gives the first entry not below (i, line), which may belong to another tick or line,
// hence the check for an exact match.
std::optional<int> ReviewTicks::overLimitWord(int i, int line) const {
    const auto at = std::lower_bound(m_overLimitWords.begin(), m_overLimitWords.end(), std::pair(i, line),
                                     [](const OverLimitWord& word, const std::pair<int, int>& key) {
                                         return std::pair(word.index, word.line) < key;
                                     });
    if (at == m_overLimitWords.end() || at->index != i || at->line != line) {
        return std::nullopt;
    }
    return at->word;
}

// The first gap after `from`, and whether the stretch up to `to` reaches the tick after it.
bool ReviewTicks::gapBetween(double from, double to) const {
    // An entry of 10 stands for the space between ticks 9 and 10: a stretch from 3 to 9 stops
    // short of it, 3 to 9.5 enters it, and one from 10 starts past it.
    const std::vector<int>& after = m_gaps.after();
    const auto gap = std::upper_bound(after.begin(), after.end(), from,
                                      [](double index, int tick) { return index < tick; });
    return gap != after.end() && *gap - 1 < to;
}

double ReviewTicks::keyAt(double index) const {
    if (count() == 0 || std::isnan(index)) {
        return 0;
    }
    // Indices outside the recording get the key of its first or last tick. Example: with tick 2 at
    // 4000 ms and tick 3 at 6000 ms, index 2.25 gives 4.5 s.
    const double clamped = std::clamp(index, 0.0, static_cast<double>(count() - 1));
    const int below = static_cast<int>(std::floor(clamped));
    const double fraction = clamped - below;
    const double lower = static_cast<double>(axisMs(below));
    // At the last tick the fraction is 0, so the tick after it is not read.
    const double upper = fraction > 0 ? static_cast<double>(axisMs(below + 1)) : lower;
    return (lower + fraction * (upper - lower)) / kMsPerSecond;
}

// Binary search over the ticks' places on the time axis; between two ticks the fraction of the way, so that
// ceil and floor of it give the ticks inside a key range.
void ReviewTicks::ticksWithin(double first, double last, int& from, int& to) const {
    const int n = count();
    // With 5 ticks, 1.2 to 3.7 gives 2..3. Indices -1 and 5, which indexAt returns for keys
    // outside, give 0..4 together; a range wholly before gives 0..-1 and one wholly after 5..4,
    // both empty.
    from = static_cast<int>(std::clamp(std::ceil(first), 0.0, static_cast<double>(n)));
    to = static_cast<int>(std::clamp(std::floor(last), -1.0, n - 1.0));
}

double ReviewTicks::indexAt(double key) const {
    const int n = count();
    if (n == 0 || std::isnan(key) || key < keyAt(0)) {
        return -1;
    }
    if (key > keyAt(n - 1)) {
        return n;
    }
    const double ms = key * kMsPerSecond;
    int low = 0;
    int high = n - 1;
    // Invariant: time(low) <= ms <= time(high).
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (static_cast<double>(axisMs(middle)) <= ms ? low : high) = middle;
    }
    const double lower = static_cast<double>(axisMs(low));
    const double upper = static_cast<double>(axisMs(high));
    // Multiplying the key back to milliseconds can round to just below the first tick, which must
    // not yield a negative fraction.
    if (ms <= lower) {
        return low;
    }
    // Ticks may share a place on the axis, and in a recording of one tick low and high are the
    // same; the check avoids dividing by zero.
    return upper > lower ? low + (ms - lower) / (upper - lower) : high;
}

std::size_t ReviewTicks::memoryBytes() const {
    // Capacities, not sizes: room held but unused takes memory too.
    std::size_t bytes = sizeof(*this) + m_bases.capacity() * sizeof(Base) +
                        m_offsets.capacity() * sizeof(std::uint32_t) + m_flags.capacity();
    for (const std::vector<Step>& steps : m_steps) {
        bytes += steps.capacity() * sizeof(Step);
    }
    return bytes + m_utcOffsets.capacity() * sizeof(Step) + m_shifts.capacity() * sizeof(Shift) +
           m_overLimitWords.capacity() * sizeof(OverLimitWord) + m_gaps.after().capacity() * sizeof(int) +
           m_unmeasured.capacity() * sizeof(int);
}
