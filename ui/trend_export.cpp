/*
 * Renders the widget into a pixmap and encodes that to the device.
 */
#include "trend_export.h"

#include <QIODevice>

#include "trend_chart.h"

bool writeTrendPng(TrendChart& chart, QIODevice& out) {
    return chart.grab().save(&out, "PNG");
}
