#include "trend_chart.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tick_marks.h"

namespace {

const QColor kMeasuredColor(0xFF, 0x00, 0x00);
const QColor kCalibrationColor(0x00, 0x80, 0x00);
constexpr double kMarkerSize = 4;
// Pixels kept free inside the plot's edges around the whole view, so that marks on the ends are drawn whole.
constexpr double kEdgeMargin = kTickMarkSize / 2 + 1;

constexpr int kTickLabelGap = 12;

// Steps of 1, 2 and 5 times a power of ten; the next one above `step`.
double nextReadableStep(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / magnitude;
    if (mantissa < 1.5) {
        return 2 * magnitude;
    }
    if (mantissa < 3.5) {
        return 5 * magnitude;
    }
    return 10 * magnitude;
}

}  // namespace

// The X values are point numbers; the axis shows the sample counter each point was taken at, and nothing
// between points.
class TrendChart::SampleLabelTicker : public QCPAxisTicker {
public:
    SampleLabelTicker(const TrendSeries& measured, const TrendSeries& calibration)
        : m_measured(measured), m_calibration(calibration) {}

    // Sample numbers of week-long tests are wide; the chart says how many of them fit side by side.
    void setMaxTicks(int ticks) { m_maxTicks = std::max(ticks, 2); }

protected:
    double getTickStep(const QCPRange& range) override {
        double step = std::max(1.0, std::floor(QCPAxisTicker::getTickStep(range)));
        while (std::floor(range.size() / step) + 1 > m_maxTicks) {
            step = nextReadableStep(step);
        }
        return step;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const double index = std::round(tick);
        if (std::abs(tick - index) > 1e-9 || index < 0) {
            return {};
        }
        const int i = static_cast<int>(std::min(index, 2e9));
        if (i < m_measured.count()) {
            return QString::asprintf("%i", m_measured.label(i));
        }
        if (i < m_calibration.count()) {
            return QString::asprintf("%i", m_calibration.label(i));
        }
        return {};
    }

private:
    const TrendSeries& m_measured;
    const TrendSeries& m_calibration;
    int m_maxTicks = 6;
};

TrendChart::TrendChart(QWidget* parent) : QCustomPlot(parent) {
    m_measuredGraph = addGraph();
    m_measuredGraph->setPen(QPen(kMeasuredColor));
    m_measuredGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, kMeasuredColor, kMarkerSize));

    m_calibrationGraph = addGraph();
    m_calibrationGraph->setPen(QPen(kCalibrationColor));
    m_calibrationGraph->setLineStyle(QCPGraph::lsNone);
    m_calibrationGraph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssSquare, kCalibrationColor, kMarkerSize));
    m_failedMarks = addTickMarkGraph(*this, TickMark::Failed);
    m_overLimitMarks = addTickMarkGraph(*this, TickMark::OverLimit);

    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, QString());
    plotLayout()->addElement(0, 0, m_title);

    m_ticker = new SampleLabelTicker(m_measured, m_calibration);
    xAxis->setTicker(QSharedPointer<QCPAxisTicker>(m_ticker));

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeDragAxes(xAxis, nullptr);
    axisRect()->setRangeZoomAxes(xAxis, nullptr);

    m_measured.setChangedHandler([this] { onSeriesChanged(); });
    m_calibration.setChangedHandler([this] { onSeriesChanged(); });

    // Ranges must be settled before the layout (tick label widths set the margins); the drawn points need
    // the axis rect's width, known only after it.
    connect(this, &QCustomPlot::beforeReplot, this, &TrendChart::applyRanges);
    connect(this, &QCustomPlot::afterLayout, this, &TrendChart::updateDrawnPoints);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &TrendChart::onXRangeChanged);
    connect(this, &QCustomPlot::mouseDoubleClick, this, &TrendChart::follow);
}

void TrendChart::setTitle(const QString& title) {
    m_title->setText(title);
    replot(rpQueuedReplot);
}

QString TrendChart::title() const {
    return m_title->text();
}

void TrendChart::follow() {
    m_following = true;
    refresh();
}

void TrendChart::refresh(QCustomPlot::RefreshPriority priority) {
    m_refreshQueued = false;
    replot(priority);
}

// The form adds to all series of a tick in one go; one redraw per chart afterwards is enough.
void TrendChart::onSeriesChanged() {
    m_pointsDirty = true;
    if (m_measured.count() == 0 && m_calibration.count() == 0) {
        m_following = true;
    }
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshQueued) {
                refresh();
            }
        },
        Qt::QueuedConnection);
}

void TrendChart::onXRangeChanged() {
    m_pointsDirty = true;
    if (!m_adjustingRanges) {
        m_following = false;
    }
}

void TrendChart::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto offer = [this, &menu](const QString& text, void (TrendChart::*signal)()) {
        if (isSignalConnected(QMetaMethod::fromSignal(signal))) {
            menu.addAction(text, this, signal);
        }
    };
    offer(QStringLiteral("Сохранить CSV…"), &TrendChart::saveCsvRequested);
    offer(QStringLiteral("Сохранить PNG…"), &TrendChart::savePngRequested);
    offer(QStringLiteral("Сохранить отчёт…"), &TrendChart::saveReportRequested);
    offer(QStringLiteral("Открыть запись…"), &TrendChart::openRecordingRequested);
    if (!menu.isEmpty()) {
        menu.exec(event->globalPos());
    }
}

// Following costs O(1) from the running bounds; a zoomed view asks the pyramids for the visible stretch.
void TrendChart::applyRanges() {
    const int count = std::max(m_measured.count(), m_calibration.count());
    if (count == 0) {
        return;
    }
    fitTickCount();
    m_adjustingRanges = true;
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    if (m_following) {
        setRangeAround(xAxis, keyAt(0), keyAt(count - 1));
    }
    const double first = m_following ? 0 : indexAt(xAxis->range().lower);
    const double last = m_following ? count - 1 : indexAt(xAxis->range().upper);
    for (const TrendSeries* series : {&m_measured, &m_calibration}) {
        if (series->count() == 0) {
            continue;
        }
        if (m_following) {
            lower = std::min(lower, series->minY());
            upper = std::max(upper, series->maxY());
        } else if (const auto extent = series->extentIn(first, last)) {
            lower = std::min(lower, extent->lower);
            upper = std::max(upper, extent->upper);
        }
    }
    widenExtent(first, last, lower, upper);
    if (lower <= upper) {
        setRangeAround(yAxis, lower, upper);
    }
    m_adjustingRanges = false;
}

// Like QCPAxis::rescale: a single value keeps the current span, centred on it. The range is widened by
// the edge margin so that points on the edges are drawn whole.
void TrendChart::setRangeAround(QCPAxis* axis, double lower, double upper) {
    if (QCPRange::validRange(lower, upper)) {
        const double pixels =
            axis->orientation() == Qt::Horizontal ? axisRect()->width() : axisRect()->height();
        const double pad =
            pixels > 2 * kEdgeMargin ? (upper - lower) * kEdgeMargin / (pixels - 2 * kEdgeMargin) : 0;
        axis->setRange(lower - pad, upper + pad);
        return;
    }
    const double half = axis->range().size() / 2;
    axis->setRange(lower - half, lower + half);
}

void TrendChart::updateDrawnPoints() {
    const int columns = std::max(1, static_cast<int>(std::lround(axisRect()->width() * devicePixelRatioF())));
    if (!m_pointsDirty && columns == m_drawnColumns) {
        return;
    }
    drawSeries(m_measured, m_measuredGraph, columns);
    drawSeries(m_calibration, m_calibrationGraph, columns);
    const double first = indexAt(xAxis->range().lower);
    const double last = indexAt(xAxis->range().upper);
    drawMarks(first, last, columns);
    drawExtras(first, last, columns);
    m_pointsDirty = false;
    m_drawnColumns = columns;
}

void TrendChart::drawSeries(const TrendSeries& series, QCPGraph* graph, int columns) {
    series.pointsToDraw(indexAt(xAxis->range().lower), indexAt(xAxis->range().upper), columns, m_drawBuffer);
    setGraphPoints(graph);
}

// Hands the graph the points in the draw buffer, breaking its line where the subclass says.
void TrendChart::setGraphPoints(QCPGraph* graph) {
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(m_drawBuffer.size()));
    const TrendSeries::Point* before = nullptr;
    for (const TrendSeries::Point& point : m_drawBuffer) {
        const double key = keyAt(point.x);
        if (before != nullptr && brokenBetween(before->x, point.x)) {
            const double breakKey = (data.back().key + key) / 2;
            data.append(QCPGraphData(breakKey, std::numeric_limits<double>::quiet_NaN()));
        }
        data.append(QCPGraphData(key, point.y));
        before = &point;
    }
    graph->data()->set(data, true);
}

void TrendChart::drawMarks(double first, double last, int columns) {
    const std::pair<TickMark, QCPGraph*> kinds[] = {{TickMark::Failed, m_failedMarks},
                                                    {TickMark::OverLimit, m_overLimitMarks}};
    for (const auto& [mark, graph] : kinds) {
        m_measured.marksToDraw(first, last, columns, mark, m_drawBuffer);
        setGraphPoints(graph);
    }
}

void TrendChart::widenExtent(double, double, double&, double&) const {}

void TrendChart::drawExtras(double, double, int) {}

void TrendChart::setXTicker(QSharedPointer<QCPAxisTicker> ticker) {
    m_ticker = nullptr;
    xAxis->setTicker(std::move(ticker));
}

// Counts with the axis rect's width of the last layout: near enough, and the layout needs the ticks first.
void TrendChart::fitTickCount() {
    if (m_ticker == nullptr) {
        return;
    }
    const TrendSeries& longer = m_measured.count() >= m_calibration.count() ? m_measured : m_calibration;
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int widest = std::max(metrics.horizontalAdvance(QString::number(longer.label(0))),
                                metrics.horizontalAdvance(QString::number(longer.label(longer.count() - 1))));
    m_ticker->setMaxTicks(axisRect()->width() / (widest + kTickLabelGap));
}
