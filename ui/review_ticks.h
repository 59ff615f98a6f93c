#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording_format.h"

// What the review window keeps of each recorded tick besides its levels: when it was taken and how it
// ended, in 5 bytes, and each line's calibration value only where it changed. Times never go back in a
// recording, so the ticks can be looked up by time.
class ReviewTicks {
public:
    struct CalibrationStep {
        int index = 0;
        int value = 0;
    };

    void add(const zorvik::RecordedTick& tick);
    // Room for `ticks` in all, so that the ticks are not copied as they come.
    void reserve(int ticks);
    // Gives back what the containers hold beyond the ticks.
    void squeeze();

    int count() const { return static_cast<int>(m_offsets.size()); }
    std::int64_t timeMs(int i) const;
    zorvik::TickStatus status(int i) const;
    // False when the line's level of tick i is no measurement: a failed tick, or the line was over the limit.
    bool measured(int i, int line) const {
        return (m_flags[static_cast<std::size_t>(i)] & (1U << line)) == 0;
    }
    int calibration(int i, int line) const;
    const std::vector<CalibrationStep>& calibrationSteps(int line) const { return m_steps[line]; }
    // The line's step in force at tick i.
    std::size_t calibrationStep(int i, int line) const;
    // The word the unit sent for the line at tick i, where it was over the limit.
    std::optional<int> overLimitWord(int i, int line) const;

    // The X key of a point number (seconds since the epoch, fractions between ticks interpolated) and back:
    // before the first tick -1, after the last count().
    double keyAt(double index) const;
    double indexAt(double key) const;

    std::size_t memoryBytes() const;

private:
    struct Base {
        int firstIndex = 0;
        std::int64_t timeMs = 0;
    };

    std::vector<Base> m_bases;
    // Milliseconds after the tick's base: a new base starts when 32 bits no longer reach.
    std::vector<std::uint32_t> m_offsets;
    // Bits 0..3: the line holds no measurement; bits 4..5: the status.
    std::vector<std::uint8_t> m_flags;
    std::array<std::vector<CalibrationStep>, zorvik::kLineCount> m_steps;
    struct OverLimitWord {
        int index = 0;
        int line = 0;
        int word = 0;
    };
    // Rare, kept in tick order: a line over the limit is no level on the chart.
    std::vector<OverLimitWord> m_overLimitWords;
};
