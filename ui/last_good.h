#pragma once

#include "recorded_tick.h"

// What each line shows after a tick: the level the unit sent where the tick measured the line, the value
// shown before where it did not (a failed tick, a line over the limit). `Values` holds one value per line.
template <typename Values>
Values lastGoodAfter(Values shown, const zorvik::RecordedTick& tick) {
    for (int line = 0; line < zorvik::kLineCount; ++line) {
        if (tick.lineMeasured(line)) {
            shown[static_cast<std::size_t>(line)] = tick.levels[static_cast<std::size_t>(line)];
        }
    }
    return shown;
}
