/*
 * Sorts every recorded tick into one outcome per line and adds it to that line's running counts,
 * level range and sum. addTick() feeds one tick to all lines through lineOutcome(); two finished
 * stretches are joined by the other add(). Both ways take time from call order, so ticks and
 * stretches must be added in the order they were recorded.
 */
#include "recording_stats.h"

#include <algorithm>

namespace zorvik {

LineOutcome lineOutcome(TickStatus status, bool lineMeasured) {
    // The line's own flag goes before the tick's status: in a tick marked OverLimit, the lines
    // that did hold a measurement still count as Measured.
    if (lineMeasured) {
        return LineOutcome::Measured;
    }
    switch (status) {
        case TickStatus::ReceiveError:
            return LineOutcome::ReceiveError;
        case TickStatus::ChecksumError:
            return LineOutcome::ChecksumError;
        case TickStatus::PortLost:
            return LineOutcome::PortLost;
        case TickStatus::Measured:
        case TickStatus::OverLimit:
            break;
    }
    // The tick holds the unit's words, but this line's is none: it was over the limit.
    return LineOutcome::OverLimit;
}

void LineStats::add(LineOutcome outcome, int level, RecordedTime time) {
    ++ticks;
    first = first.value_or(time);
    last = time;
    switch (outcome) {
        case LineOutcome::Measured:
            ++measured;
            // An empty minimum falls back to the level itself, so the first measurement sets both
            // ends. Levels 7 then 3 give minimum 3, maximum 7 and sum 10.
            minLevel = std::min(minLevel.value_or(level), level);
            maxLevel = std::max(maxLevel.value_or(level), level);
            levelSum += level;
            return;
        case LineOutcome::OverLimit:
            ++overLimit;
            return;
        case LineOutcome::ReceiveError:
            ++receiveErrors;
            return;
        case LineOutcome::ChecksumError:
            ++checksumErrors;
            return;
        case LineOutcome::PortLost:
            ++portLost;
            return;
    }
}

void LineStats::add(const LineStats& later) {
    // Without this return an empty `later` would overwrite `last` with nothing.
    if (later.ticks == 0) {
        return;
    }
    ticks += later.ticks;
    measured += later.measured;
    overLimit += later.overLimit;
    receiveErrors += later.receiveErrors;
    checksumErrors += later.checksumErrors;
    portLost += later.portLost;
    // Ticks may have been counted with none measured; the level optionals are then empty and must
    // not be dereferenced.
    if (later.measured > 0) {
        minLevel = std::min(minLevel.value_or(*later.minLevel), *later.minLevel);
        maxLevel = std::max(maxLevel.value_or(*later.maxLevel), *later.maxLevel);
        levelSum += later.levelSum;
    }
    first = first ? first : later.first;
    last = later.last;
}

std::optional<double> LineStats::meanLevel() const {
    if (measured == 0) {
        return std::nullopt;
    }
    // Cast before dividing, so that a sum of 10 over 4 gives 2.5 and not 2.
    return static_cast<double>(levelSum) / static_cast<double>(measured);
}

void addTick(RecordingStats& stats, const RecordedTick& tick) {
    const RecordedTime time{tick.timeMs, tick.utcOffsetMinutes};
    for (int line = 0; line < kLineCount; ++line) {
        stats[static_cast<std::size_t>(line)].add(lineOutcome(tick.status, tick.lineMeasured(line)),
                                                  tick.levels[line], time);
    }
}

}  // namespace zorvik
