#pragma once

#include <QString>
#include <vector>

#include "recording_format.h"

// The long test the recording benchmarks read: 58 days at one tick every 5 s.
namespace bench {

inline constexpr int kLongTestTicks = 1'000'000;

// Mostly measured ticks, with now and then each kind of failure, and levels that wander.
std::vector<zorvik::RecordedTick> longTest();
zorvik::TestFacts longTestFacts();

// awk summing a column of the file, its whole run started as a shell would start it and its output thrown
// away: the yardstick for reading a recording. -1 when it failed.
double awkSeconds(const QString& path);

}  // namespace bench
