#pragma once

class QIODevice;
class TrendChart;

// Writes a chart's whole history (not what is drawn) as CSV: one row per point with its sample label,
// the measured value and the calibration value. False when the device refused the bytes.
bool writeTrendCsv(const TrendChart& chart, QIODevice& out);

// The chart as the operator sees it, as a PNG picture. False when the device refused the bytes.
bool writeTrendPng(TrendChart& chart, QIODevice& out);
