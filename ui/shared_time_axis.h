#pragma once

#include <QObject>
#include <vector>

#include "trend_chart.h"

// Keeps the charts of one window on one time axis: zooming, panning or a double click on any of them
// acts on all of them.
class SharedTimeAxis : public QObject {
    Q_OBJECT
public:
    explicit SharedTimeAxis(QObject* parent = nullptr) : QObject(parent) {}

    void add(TrendChart* chart);

private:
    void spread(const TrendChart* from, const QCPRange& range);
    void followAll();

    std::vector<TrendChart*> m_charts;
    // Set while the others take over a range, so that their own changes go nowhere.
    bool m_spreading = false;
};
