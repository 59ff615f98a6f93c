/*
 * Decides which mark an unmeasured point gets and builds the graph that draws marks of one kind.
 */
#include "tick_marks.h"

#include <qcustomplot.h>

using namespace zorvik;

namespace {

const QColor kFailedColor(0x00, 0x40, 0xC0);
const QColor kOverLimitColor(0xE0, 0x70, 0x00);

}  // namespace

TickMark tickMarkFor(TickStatus status, bool lineMeasured) {
    // A measured line gets no mark whatever the tick's status, so one line over the limit leaves
    // the measured others unmarked.
    if (lineMeasured) {
        return TickMark::None;
    }
    return holdsLevels(status) ? TickMark::OverLimit : TickMark::Failed;
}

TickMark tickMarkFor(const RecordedTick& tick, int line) {
    return tickMarkFor(tick.status, tick.lineMeasured(line));
}

QCPGraph* addTickMarkGraph(QCustomPlot& plot, TickMark mark) {
    QCPGraph* graph = plot.addGraph();
    // Without this the graph would join separate marks with a line.
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(mark == TickMark::OverLimit
                               ? QCPScatterStyle(QCPScatterStyle::ssTriangle, kOverLimitColor, kTickMarkSize)
                               : QCPScatterStyle(QCPScatterStyle::ssCircle, kFailedColor, kTickMarkSize));
    return graph;
}
