#pragma once

#include <QDateTime>
#include <cstdint>

#include "recording_format.h"

// The test whose recordings the recording tests write and read back.
namespace zorvik::recording_samples {

// 2026-12-14T11:00:05Z.
constexpr std::int64_t kStartMs = 1'797'246'005'000;
inline const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(kStartMs).toUTC();

inline TestFacts facts() {
    UnitSettings settings;
    settings.range = {410, 620, 830, 1040};
    settings.errorDuration = {15, 25, 35, 45};
    settings.shortCircuit = {3000, 3100, 3200, 3300};
    settings.frequencyCode = 50;
    settings.intervalMinutes = 12;
    TestFacts facts;
    facts.port = "/dev/ttyUSB0";
    facts.programVersion = "1.0.0";
    facts.settings = SettingsFile{settings, LineWords{2010, 1985, 2040, 1970}};
    return facts;
}

// Tick `sample` of a test that measures every 5 s.
inline RecordedTick tickNumber(int sample) {
    RecordedTick tick;
    tick.timeMs = kStartMs + 5000LL * sample;
    tick.sample = sample;
    tick.levels = {static_cast<std::uint16_t>(sample % 4096), 2000, 3000, 4000};
    tick.calibration = {2010, 1985, 2040, 1970};
    return tick;
}

}  // namespace zorvik::recording_samples
