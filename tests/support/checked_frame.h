#pragma once

#include "protocol.h"
#include "recorded_tick.h"

// A whole measurement frame whose checksum matched, judged from its bytes alone rather than by the unit
// client: a line above the plausible level is over the limit.
inline zorvik::RecordedTick checkedFrameTick(const zorvik::MeasurementFrame& frame) {
    zorvik::RecordedTick tick;
    tick.levels = frame.level;
    for (int line = 0; line < zorvik::kLineCount; ++line) {
        if (frame.level[static_cast<std::size_t>(line)] > zorvik::kMaxPlausibleLevel) {
            tick.overLimitMask |= static_cast<std::uint8_t>(1U << line);
        }
    }
    tick.status = tick.overLimitMask != 0 ? zorvik::TickStatus::OverLimit : zorvik::TickStatus::Measured;
    return tick;
}
