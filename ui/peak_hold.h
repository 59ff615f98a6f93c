#pragma once

#include <cstdint>

// How far the held live level falls per poll once the level drops.
constexpr std::uint32_t kPeakDecay = 10;

// The live readout's held level after a poll that read `level`: a higher level is taken at once,
// otherwise the held one falls by kPeakDecay, down to 0 (a held 1 stays).
std::uint32_t nextPeak(std::uint32_t held, std::uint32_t level);
