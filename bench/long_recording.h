#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "recording_format.h"

// The long test the recording benchmarks read: 58 days at one tick every 5 s.
namespace bench {

inline constexpr int kLongTestTicks = 1'000'000;

// Mostly measured ticks, with now and then each kind of failure, and levels that wander.
std::vector<zorvik::RecordedTick> longTest();
zorvik::TestFacts longTestFacts();
// The long test recorded at `path`; false when it could not be written.
bool writeLongTest(const QString& path);

// The whole run of a program found on the PATH, or named by its path, started as a shell would start it with
// this process's environment, its output and messages thrown away; -1 when it failed.
double runSeconds(const QStringList& command);
// From the start of such a program to its first byte on standard output, which must come before it ends
// well; -1 when it did not.
double secondsToFirstOutput(const QStringList& command);
// awk summing a number column of the file: the yardstick for reading a recording.
double awkSeconds(const QString& path);

}  // namespace bench
