#pragma once

#include <qcustomplot.h>

#include <vector>

#include "trend_series.h"

// One line's trend: the measured level and the unit's calibration value, point by point.
// The series keep the whole history; the graphs only ever get what the chart's pixels can show.
class TrendChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Adding to or clearing a series schedules one redraw of this chart for the next event loop pass.
    TrendSeries& measuredSeries() { return m_measured; }
    TrendSeries& calibrationSeries() { return m_calibration; }
    const TrendSeries& measuredSeries() const { return m_measured; }
    const TrendSeries& calibrationSeries() const { return m_calibration; }

    QCPGraph* measuredGraph() const { return m_measuredGraph; }
    QCPGraph* calibrationGraph() const { return m_calibrationGraph; }
    // The marks of the points that are no measurement, drawn over both series.
    QCPGraph* failedMarks() const { return m_failedMarks; }
    QCPGraph* overLimitMarks() const { return m_overLimitMarks; }

    // Following: the X axis covers the whole history and both axes keep up with every new point. Zooming or
    // dragging stops it; a double click or follow() resumes it.
    bool isFollowing() const { return m_following; }
    void follow();

    // Brings ranges and drawn points up to date and replots now, dropping a scheduled redraw.
    void refresh(QCustomPlot::RefreshPriority priority = QCustomPlot::rpRefreshHint);

signals:
    // From the chart's context menu; the window asks where to and writes the file.
    void saveCsvRequested();
    void savePngRequested();
    void saveReportRequested();
    void openRecordingRequested();

protected:
    // Shows only the entries someone listens to.
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The X key of a point number, fractions between points included, and back; the live chart's keys are
    // the point numbers themselves.
    virtual double keyAt(double index) const { return index; }
    virtual double indexAt(double key) const { return key; }
    // Whether the line is broken between the points at `from` and `to`, besides where a point holds no value.
    virtual bool brokenBetween(double, double) const { return false; }
    // Widens the Y bounds by what a subclass draws over the points first..last besides the two series.
    virtual void widenExtent(double first, double last, double& lower, double& upper) const;
    // Fills the mark graphs for the points first..last in `columns` pixels; by default with the measured
    // series' own marks.
    virtual void drawMarks(double first, double last, int columns);
    // Draws what a subclass adds, after the series, for the points first..last in `columns` pixels.
    virtual void drawExtras(double first, double last, int columns);
    // Replaces the sample number labels of the X axis.
    void setXTicker(QSharedPointer<QCPAxisTicker> ticker);

private:
    class SampleLabelTicker;

    void onSeriesChanged();
    void onXRangeChanged();
    void applyRanges();
    void updateDrawnPoints();
    void drawSeries(const TrendSeries& series, QCPGraph* graph, int columns);
    void setGraphPoints(QCPGraph* graph);
    void setRangeAround(QCPAxis* axis, double lower, double upper);
    void fitTickCount();

    TrendSeries m_measured;
    TrendSeries m_calibration;
    QCPGraph* m_measuredGraph = nullptr;
    QCPGraph* m_calibrationGraph = nullptr;
    QCPGraph* m_failedMarks = nullptr;
    QCPGraph* m_overLimitMarks = nullptr;
    QCPTextElement* m_title = nullptr;
    // Owned by the X axis; none once replaced.
    SampleLabelTicker* m_ticker = nullptr;

    bool m_following = true;
    bool m_refreshQueued = false;
    bool m_adjustingRanges = false;
    bool m_pointsDirty = true;
    int m_drawnColumns = 0;
    std::vector<TrendSeries::Point> m_drawBuffer;
};
