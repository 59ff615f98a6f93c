#pragma once

#include "recording_stats.h"
#include "review_ticks.h"
#include "trend_chart.h"

// One line of a recorded test against clock time. The measured line is broken wherever the line holds no
// measurement, and those ticks are drawn as hollow marks of their own: circles where the tick failed
// (receive or checksum error), triangles where the line was over the limit. It is broken as well where
// ticks are missing from the file. The calibration value is a step line through its changes.
class ReviewChart : public TrendChart {
    Q_OBJECT
public:
    ReviewChart(const ReviewTicks& ticks, int line, QWidget* parent = nullptr);

    // Time, level, calibration and status of the tick nearest to `key` (seconds since the epoch).
    QString readoutAt(double key) const;

signals:
    void readoutChanged(const QString& text);

protected:
    double keyAt(double index) const override { return m_ticks.keyAt(index); }
    double indexAt(double key) const override { return m_ticks.indexAt(key); }
    bool brokenBetween(double from, double to) const override { return m_ticks.gapBetween(from, to); }
    void widenExtent(double first, double last, double& lower, double& upper) const override;
    void drawMarks(double first, double last, int columns) override;
    void drawExtras(double first, double last, int columns) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawCalibration(int first, int last);

    const ReviewTicks& m_ticks;
    const int m_line;
};

// "14.12.2026 12:00:05.123 +03:00": a time as it was recorded, with its UTC offset; tick i's.
QString recordedTimeText(const zorvik::RecordedTime& time);
QString recordedTimeText(const ReviewTicks& ticks, int i);
