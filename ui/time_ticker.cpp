/*
 * Picks the label format while computing the step, because QCustomPlot asks for the step before it
 * makes the labels.
 */
#include "time_ticker.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kShortestStep = 0.001;
const QString kSecondsFormat = QStringLiteral("HH:mm:ss");
const QString kMillisecondsFormat = QStringLiteral("HH:mm:ss.zzz");
const QString kDateLine = QStringLiteral("\ndd.MM.yyyy");

QDate localDate(double key) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(key * 1000)).date();
}

}  // namespace

double TimeTicker::getTickStep(const QCPRange& range) {
    const double step = std::max(QCPAxisTickerDateTime::getTickStep(range), kShortestStep);
    // Compares calendar dates, not length: 23:59 to 00:01 is two days, so the date is shown.
    const bool oneDay = localDate(range.lower) == localDate(range.upper);
    setDateTimeFormat((step < 1 ? kMillisecondsFormat : kSecondsFormat) + (oneDay ? QString() : kDateLine));
    return step;
}
