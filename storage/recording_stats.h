#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "recording_format.h"

// A summary of recorded ticks, line by line, for a test report: how many ticks, how each ended for the
// line, and the measured levels' range and mean. Pure, fed tick by tick: zorvik-cli sums a whole file,
// the review window what it shows.
namespace zorvik {

// How one line fared at one tick.
enum class LineOutcome : std::uint8_t {
    Measured,       // the line's level is a measurement
    OverLimit,      // the unit sent a word above the limit for the line: no measurement
    ReceiveError,   // no whole frame came: no level on any line
    ChecksumError,  // the frame's checksum did not match: no level on any line
    PortLost,       // the unit's port was gone: no level on any line
};

// The one rule of what a line's tick counts as, from the tick's status and whether the line holds a
// measurement.
LineOutcome lineOutcome(TickStatus status, bool lineMeasured);

// When a tick was recorded, and the UTC offset its time was written with.
struct RecordedTime {
    std::int64_t ms = 0;
    int utcOffsetMinutes = 0;

    bool operator==(const RecordedTime& other) const {
        return ms == other.ms && utcOffsetMinutes == other.utcOffsetMinutes;
    }
};

struct LineStats {
    std::int64_t ticks = 0;
    std::int64_t measured = 0;
    std::int64_t overLimit = 0;
    std::int64_t receiveErrors = 0;
    std::int64_t checksumErrors = 0;
    std::int64_t portLost = 0;
    // Of the measured levels; none when none was measured. The sum is exact for any count of words.
    std::optional<int> minLevel;
    std::optional<int> maxLevel;
    std::int64_t levelSum = 0;
    // The first and the last tick counted, in the order they came (the file's: a clock set back does
    // not reorder them); none before the first.
    std::optional<RecordedTime> first;
    std::optional<RecordedTime> last;

    // `level` is read only for a measured line.
    void add(LineOutcome outcome, int level, RecordedTime time);
    // The ticks `later` counted, which came after these.
    void add(const LineStats& later);
    std::optional<double> meanLevel() const;

    bool operator==(const LineStats& other) const {
        return ticks == other.ticks && measured == other.measured && overLimit == other.overLimit &&
               receiveErrors == other.receiveErrors && checksumErrors == other.checksumErrors && portLost == other.portLost &&
               minLevel == other.minLevel && maxLevel == other.maxLevel && levelSum == other.levelSum &&
               first == other.first && last == other.last;
    }
};

using RecordingStats = std::array<LineStats, kLineCount>;

// Every line of `tick` into `stats`.
void addTick(RecordingStats& stats, const RecordedTick& tick);

// Consecutive port_lost ticks are one stretch without the unit, however long it lasted.
class PortLostStretches {
public:
    void add(TickStatus status) {
        const bool lost = status == TickStatus::PortLost;
        m_count += lost && !m_lost ? 1 : 0;
        m_lost = lost;
    }
    std::int64_t count() const { return m_count; }

private:
    std::int64_t m_count = 0;
    bool m_lost = false;
};

}  // namespace zorvik
