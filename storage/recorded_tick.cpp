/*
 * Turns the outcome of one measurement into the tick that is kept, filling in just the fields its
 * status gives meaning to, and compares two kept ticks.
 */
#include "recorded_tick.h"

#include "unit_client.h"

namespace zorvik {

// utcOffsetMinutes takes no part, so a tick read back from a recording can equal the one written,
// whose offset is still 0.
bool RecordedTick::operator==(const RecordedTick& other) const {
    return timeMs == other.timeMs && sample == other.sample && status == other.status &&
           overLimitMask == other.overLimitMask && computedChecksum == other.computedChecksum &&
           receivedChecksum == other.receivedChecksum && levels == other.levels &&
           calibration == other.calibration;
}

RecordedTick tickFor(const Measurement& measurement) {
    RecordedTick tick;
    switch (measurement.outcome) {
        case Measurement::Outcome::ReceiveError:
            tick.status = TickStatus::ReceiveError;
            return tick;
        case Measurement::Outcome::PortLost:
            tick.status = TickStatus::PortLost;
            return tick;
        case Measurement::Outcome::ChecksumError:
            tick.status = TickStatus::ChecksumError;
            tick.computedChecksum = measurement.computedChecksum;
            tick.receivedChecksum = measurement.receivedChecksum;
            return tick;
        case Measurement::Outcome::Measured:
            break;
    }
    tick.status = measurement.anyOverLimit() ? TickStatus::OverLimit : TickStatus::Measured;
    tick.levels = measurement.levels;
    for (int line = 0; line < kLineCount; ++line) {
        if (measurement.overLimit[line]) {
            tick.overLimitMask |= static_cast<std::uint8_t>(1U << line);
        }
    }
    return tick;
}

}  // namespace zorvik
