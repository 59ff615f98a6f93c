#pragma once

#include <cstdint>

#include "recorded_tick.h"

class QCPGraph;
class QCustomPlot;

// How a chart shows a point whose tick was no measurement of its line, the same in the main window's
// charts as in the review window's: the level drawn there is only the one the line held before.
enum class TickMark : std::uint8_t {
    None,       // measured
    Failed,     // the tick measured nothing: receive or checksum error, the port lost
    OverLimit,  // the tick was measured, but this line read above the limit
};

TickMark tickMarkFor(zorvik::TickStatus status, bool lineMeasured);
TickMark tickMarkFor(const zorvik::RecordedTick& tick, int line);

// Pixels across a mark; a chart keeps half of it free at its edges so that marks there are drawn whole.
constexpr double kTickMarkSize = 8;

// A graph of `plot` that draws nothing but `mark`'s hollow shape at its points: a blue circle for a failed
// tick, an orange triangle for a line over the limit.
QCPGraph* addTickMarkGraph(QCustomPlot& plot, TickMark mark);
