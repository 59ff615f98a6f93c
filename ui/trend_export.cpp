#include "trend_export.h"

#include <QIODevice>
#include <algorithm>

#include "trend_chart.h"

namespace {

QByteArray cell(const TrendSeries& series, int i) {
    return i < series.count() ? QByteArray::number(series.y(i), 'g', 10) : QByteArray();
}

}  // namespace

bool writeTrendCsv(const TrendChart& chart, QIODevice& out) {
    const TrendSeries& measured = chart.measuredSeries();
    const TrendSeries& calibration = chart.calibrationSeries();
    if (out.write("sample,measured,calibration\n") < 0) {
        return false;
    }
    const int rows = std::max(measured.count(), calibration.count());
    for (int i = 0; i < rows; ++i) {
        const int label = i < measured.count() ? measured.label(i) : calibration.label(i);
        const QByteArray row =
            QByteArray::number(label) + ',' + cell(measured, i) + ',' + cell(calibration, i) + '\n';
        if (out.write(row) < 0) {
            return false;
        }
    }
    return true;
}

bool writeTrendPng(TrendChart& chart, QIODevice& out) {
    return chart.grab().save(&out, "PNG");
}
