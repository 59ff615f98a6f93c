#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

class ReviewChart;

// One row under the review window's charts naming what they draw, each entry with a sample drawn with the
// chart's own pens and marks: the measured level, the calibration value, a failed tick, a line over the
// limit, and a gap where ticks are missing from the file.
class ReviewLegend : public QWidget {
    Q_OBJECT
public:
    explicit ReviewLegend(const ReviewChart& chart, QWidget* parent = nullptr);

    QStringList entries() const { return m_entries; }
    // The sample drawn beside entry i.
    QPixmap sample(int i) const;

private:
    void addEntry(const QPixmap& sample, const QString& text);

    QStringList m_entries;
    QList<QPixmap> m_samples;
};
