#pragma once

#include <cstdint>

// The clock of the review window's recordings: around local midnight, a tick a second.
namespace review_clock {

// Local time three hours east of UTC, whatever the machine's zone.
constexpr char kZone[] = "UTC-3";
// 2026-12-14 23:59:56 local.
constexpr std::int64_t kStartMs = 1'797'281'996'000;
constexpr std::int64_t kTickMs = 1000;

}  // namespace review_clock
