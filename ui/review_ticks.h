#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording_format.h"
#include "tick_gaps.h"

// What the review window keeps of each recorded tick besides its levels: when it was taken and how it
// ended, in 5 bytes, and what changes rarely only where it changed: each line's calibration value, the UTC
// offset of the recorded times, and the places where the clock went back. The ticks stay in the order of
// the file; on the time axis a tick after the clock went back is shifted forward so that the axis never
// goes back, and the ticks can be looked up by their place on it.
class ReviewTicks {
public:
    // From tick `index` on, until the next step, the value is `value`.
    struct Step {
        int index = 0;
        int value = 0;
    };
    // From tick `index` on, until the next shift, ticks sit `ms` later on the time axis than their
    // recorded time: the clock went back between tick index - 1 and tick index.
    struct Shift {
        int index = 0;
        std::int64_t ms = 0;
    };

    void add(const zorvik::RecordedTick& tick);
    // Room for `ticks` in all, so that the ticks are not copied as they come.
    void reserve(int ticks);
    // Every tick is in: judges the gaps among the first ticks and gives back room the containers hold
    // beyond the ticks where it is much.
    void finish();

    int count() const { return static_cast<int>(m_offsets.size()); }
    // The tick's time as recorded, and the UTC offset it was recorded with.
    std::int64_t timeMs(int i) const;
    int utcOffsetMinutes(int i) const;
    // Where the tick sits on the time axis: its recorded time, shifted after the clock went back.
    std::int64_t axisMs(int i) const;
    const std::vector<Shift>& shifts() const { return m_shifts; }
    zorvik::TickStatus status(int i) const;
    // False when the line's level of tick i is no measurement: a failed tick, or the line was over the limit.
    bool measured(int i, int line) const {
        return (m_flags[static_cast<std::size_t>(i)] & (1U << line)) == 0;
    }
    // The ticks, in order, where some line holds no measurement: few in a recording, however long.
    const std::vector<int>& unmeasured() const { return m_unmeasured; }
    int calibration(int i, int line) const;
    const std::vector<Step>& calibrationSteps(int line) const { return m_steps[line]; }
    // The line's step in force at tick i.
    std::size_t calibrationStep(int i, int line) const;
    // The word the unit sent for the line at tick i, where it was over the limit.
    std::optional<int> overLimitWord(int i, int line) const;

    // The ticks first..last (fractions allowed), clipped to the recording; from > to when there is none.
    void ticksWithin(double first, double last, int& from, int& to) const;

    // Whether ticks are missing from the file between the ticks at `from` and `to` (fractions allowed).
    bool gapBetween(double from, double to) const;

    // The X key of a point number (seconds since the epoch on the time axis, fractions between ticks
    // interpolated) and back: before the first tick -1, after the last count().
    double keyAt(double index) const;
    double indexAt(double key) const;

    std::size_t memoryBytes() const;

private:
    struct Base {
        int firstIndex = 0;
        std::int64_t axisMs = 0;
    };

    std::vector<Base> m_bases;
    // Milliseconds on the time axis after the tick's base: a new base starts when 32 bits no longer reach.
    std::vector<std::uint32_t> m_offsets;
    // Bits 0..3: the line holds no measurement; bits 4..7: the status.
    std::vector<std::uint8_t> m_flags;
    std::array<std::vector<Step>, zorvik::kLineCount> m_steps;
    std::vector<Step> m_utcOffsets;
    std::vector<Shift> m_shifts;
    TickGaps m_gaps;
    // The last tick's recorded time, and how far it sits on the axis after the tick before it.
    std::int64_t m_lastTimeMs = 0;
    std::int64_t m_lastIntervalMs = 0;
    struct OverLimitWord {
        int index = 0;
        int line = 0;
        int word = 0;
    };
    // Rare, kept in tick order: a line over the limit is no level on the chart.
    std::vector<OverLimitWord> m_overLimitWords;
    std::vector<int> m_unmeasured;
};
