#include "shared_time_axis.h"

void SharedTimeAxis::add(TrendChart* chart) {
    m_charts.push_back(chart);
    connect(chart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this, chart](const QCPRange& range) { spread(chart, range); });
    connect(chart, &QCustomPlot::mouseDoubleClick, this, &SharedTimeAxis::followAll);
}

// A following chart moves its own axis as it fits the whole recording: only a user's move is spread.
void SharedTimeAxis::spread(const TrendChart* from, const QCPRange& range) {
    if (m_spreading || from->isFollowing()) {
        return;
    }
    m_spreading = true;
    for (TrendChart* chart : m_charts) {
        if (chart != from) {
            chart->xAxis->setRange(range);
            chart->refresh(QCustomPlot::rpQueuedReplot);
        }
    }
    m_spreading = false;
}

void SharedTimeAxis::followAll() {
    for (TrendChart* chart : m_charts) {
        chart->follow();
    }
}
