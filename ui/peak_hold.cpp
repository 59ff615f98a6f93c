/*
 * Steps a held level: polls reading 3 take 25 to 15, 5, 0, then 3.
 */
#include "peak_hold.h"

std::uint32_t nextPeak(std::uint32_t held, std::uint32_t level) {
    if (level > held) {
        return level;
    }
    if (held > 1) {
        return held > kPeakDecay ? held - kPeakDecay : 0;
    }
    return held;
}
