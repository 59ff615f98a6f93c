#pragma once

class QIODevice;
class TrendChart;

// The chart as the operator sees it, as a PNG picture. False when the device refused the bytes.
bool writeTrendPng(TrendChart& chart, QIODevice& out);
