#pragma once

#include <cstdint>

#include "protocol.h"

// One tick of a continuous test as it is kept: what the unit reported, and when.
namespace zorvik {

struct Measurement;

// How a tick ended.
enum class TickStatus : std::uint8_t {
    Measured,       // a whole frame, checksum matched
    OverLimit,      // measured, but some lines above kMaxPlausibleLevel
    ReceiveError,   // no whole frame: no levels
    ChecksumError,  // a whole frame whose checksum did not match: no levels
    PortLost,       // the unit's port had gone away: nothing was measured, no levels
};

// Whether a tick of this status holds the unit's levels; a failed tick has none, its cells are empty.
constexpr bool holdsLevels(TickStatus status) {
    return status == TickStatus::Measured || status == TickStatus::OverLimit;
}

// One tick, small enough that a review window can hold weeks of them.
struct RecordedTick {
    // Milliseconds since 1970-01-01 UTC; the file shows the local time with its offset.
    std::int64_t timeMs = 0;
    std::int32_t sample = 0;
    TickStatus status = TickStatus::Measured;
    // OverLimit: bit n set when line n + 1 was over the limit.
    std::uint8_t overLimitMask = 0;
    // ChecksumError: the sum over the frame and the sum the unit sent.
    std::uint8_t computedChecksum = 0;
    std::uint8_t receivedChecksum = 0;
    // The words the unit sent, a line over the limit's too; all 0 where the status holds no levels.
    LineWords levels{};
    LineWords calibration{};
    // Read from a recording: the UTC offset its time was written with, in minutes east. A writer shows
    // the local zone's offset at that instant.
    std::int16_t utcOffsetMinutes = 0;

    // Whether the line's level is a measurement: the tick holds levels and the line was not over the limit.
    bool lineMeasured(int line) const { return holdsLevels(status) && (overLimitMask & (1U << line)) == 0; }

    // The same instant and outcome, whatever offset the time was shown with.
    bool operator==(const RecordedTick& other) const;
};
// A review window keeps ticks in a compact form of its own; readers and exports handle them one by one.
static_assert(sizeof(RecordedTick) <= 40, "ticks are handled by the million");

// What the unit reported in `measurement`; the time, the sample and the calibration are the caller's.
RecordedTick tickFor(const Measurement& measurement);

}  // namespace zorvik
