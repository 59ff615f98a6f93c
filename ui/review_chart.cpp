#include "review_chart.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "review_texts.h"
#include "tick_marks.h"
#include "tick_status_word.h"
#include "time_ticker.h"

using namespace zorvik;

namespace {

constexpr int kTimeTicks = 4;
const QString kReadoutTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz");

}  // namespace

ReviewChart::ReviewChart(const ReviewTicks& ticks, int line, QWidget* parent)
    : TrendChart(parent), m_ticks(ticks), m_line(line) {
    QSharedPointer<TimeTicker> ticker(new TimeTicker);
    ticker->setDateTimeSpec(Qt::LocalTime);
    ticker->setTickCount(kTimeTicks);
    setXTicker(ticker);
    calibrationGraph()->setLineStyle(QCPGraph::lsStepLeft);
    calibrationGraph()->setScatterStyle(QCPScatterStyle::ssNone);

    setMouseTracking(true);
}

QString ReviewChart::readoutAt(double key) const {
    if (m_ticks.count() == 0) {
        return QString();
    }
    const int i = static_cast<int>(std::clamp(std::round(indexAt(key)), 0.0, m_ticks.count() - 1.0));
    const bool measured = m_ticks.measured(i, m_line);
    const TickStatus status = m_ticks.status(i);
    // Over the limit is about this line only: its other lines were measured.
    const TickStatus shown = status == TickStatus::OverLimit && measured ? TickStatus::Measured : status;
    QString level = measured ? QString::number(measuredSeries().y(i)) : review_texts::kNoValue;
    if (const std::optional<int> word = m_ticks.overLimitWord(i, m_line)) {
        level += review_texts::kWordSent.arg(*word);
    }
    return review_texts::kReadout.arg(title(), recordedTimeText(m_ticks, i), level)
        .arg(m_ticks.calibration(i, m_line))
        .arg(tickStatusWord(shown));
}

void ReviewChart::widenExtent(double first, double last, double& lower, double& upper) const {
    int from = 0;
    int to = 0;
    m_ticks.ticksWithin(first, last, from, to);
    if (from > to) {
        return;
    }
    const std::vector<ReviewTicks::Step>& steps = m_ticks.calibrationSteps(m_line);
    for (std::size_t step = m_ticks.calibrationStep(from, m_line);
         step < steps.size() && steps[step].index <= to; ++step) {
        lower = std::min(lower, static_cast<double>(steps[step].value));
        upper = std::max(upper, static_cast<double>(steps[step].value));
    }
}

void ReviewChart::drawExtras(double first, double last, int) {
    int from = 0;
    int to = 0;
    m_ticks.ticksWithin(first, last, from, to);
    drawCalibration(from, to);
}

// The step in force at the left edge, every change in view, and the value held to the right edge.
void ReviewChart::drawCalibration(int first, int last) {
    QVector<QCPGraphData> data;
    const int n = m_ticks.count();
    if (n > 0) {
        const int left = std::clamp(first - 1, 0, n - 1);
        const int right = std::clamp(last + 1, 0, n - 1);
        const std::vector<ReviewTicks::Step>& steps = m_ticks.calibrationSteps(m_line);
        std::size_t step = m_ticks.calibrationStep(left, m_line);
        data.append(QCPGraphData(keyAt(left), steps[step].value));
        for (++step; step < steps.size() && steps[step].index <= right; ++step) {
            data.append(QCPGraphData(keyAt(steps[step].index), steps[step].value));
        }
        data.append(QCPGraphData(keyAt(right), m_ticks.calibration(right, m_line)));
    }
    calibrationGraph()->data()->set(data, true);
}

// One mark of each kind per pixel column at most, so that a long outage costs pixels, not ticks. A mark
// sits at the level the line held from its last measurement: the series holds no value there.
void ReviewChart::drawMarks(double firstIndex, double lastIndex, int columns) {
    int first = 0;
    int last = 0;
    m_ticks.ticksWithin(firstIndex, lastIndex, first, last);
    QVector<QCPGraphData> failed;
    QVector<QCPGraphData> overLimit;
    const TrendSeries& levels = measuredSeries();
    int held = first - 1;
    while (held >= 0 && !m_ticks.measured(held, m_line)) {
        --held;
    }
    const long long visible = static_cast<long long>(last) - first + 1;
    long long lastFailedColumn = -1;
    long long lastOverLimitColumn = -1;
    // Only the ticks without a measurement on some line are looked at, not every tick in view.
    const std::vector<int>& unmeasured = m_ticks.unmeasured();
    for (auto tick = std::lower_bound(unmeasured.begin(), unmeasured.end(), first);
         tick != unmeasured.end() && *tick <= last; ++tick) {
        const int i = *tick;
        if (m_ticks.measured(i, m_line)) {
            continue;
        }
        // The tick before holds the line's latest level where it was measured; where not, it was a tick
        // of this loop, and `held` stands.
        if (i > 0 && m_ticks.measured(i - 1, m_line)) {
            held = i - 1;
        }
        const long long column = visible > columns ? (i - first) * columns / visible : i - first;
        const bool isOverLimit = tickMarkFor(m_ticks.status(i), false) == TickMark::OverLimit;
        long long& lastColumn = isOverLimit ? lastOverLimitColumn : lastFailedColumn;
        if (column == lastColumn) {
            continue;
        }
        lastColumn = column;
        const double value = held >= 0 ? levels.y(held) : levels.minY();
        (isOverLimit ? overLimit : failed).append(QCPGraphData(keyAt(i), value));
    }
    failedMarks()->data()->set(failed, true);
    overLimitMarks()->data()->set(overLimit, true);
}

QString recordedTimeText(const RecordedTime& time) {
    const int offsetMinutes = time.utcOffsetMinutes;
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(time.ms, QTimeZone::utc()).toOffsetFromUtc(offsetMinutes * 60);
    return QStringLiteral("%1 %2%3:%4")
        .arg(local.toString(kReadoutTimeFormat),
             offsetMinutes < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(offsetMinutes) / 60, 2, 10, QLatin1Char('0'))
        .arg(std::abs(offsetMinutes) % 60, 2, 10, QLatin1Char('0'));
}

QString recordedTimeText(const ReviewTicks& ticks, int i) {
    return recordedTimeText(RecordedTime{ticks.timeMs(i), ticks.utcOffsetMinutes(i)});
}

void ReviewChart::mouseMoveEvent(QMouseEvent* event) {
    TrendChart::mouseMoveEvent(event);
    if (axisRect()->rect().contains(event->pos())) {
        emit readoutChanged(readoutAt(xAxis->pixelToCoord(event->pos().x())));
    }
}
