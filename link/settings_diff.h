#pragma once

#include <vector>

#include "protocol.h"

namespace zorvik {

// The unit's settings, one by one.
enum class SettingsField {
    Range,
    ErrorDuration,
    ShortCircuit,
    FrequencyCode,
    IntervalMinutes,
    ControlDisabled
};

bool isPerLineField(SettingsField field);

// One setting the unit does not hold as it was written.
struct SettingDifference {
    SettingsField field = SettingsField::Range;
    int line = 0;     // 1..kLineCount for the per-line fields, 0 for the others
    int written = 0;  // controlDisabled as 0 or 1
    int held = 0;

    bool operator==(const SettingDifference& other) const;
    bool operator!=(const SettingDifference& other) const { return !(*this == other); }
};

// Every field in which `held` (what the unit reports after a write) differs from `written`: line by
// line first, then the unit-wide fields, in the settings file's order.
std::vector<SettingDifference> compareSettings(const UnitSettings& written, const UnitSettings& held);

}  // namespace zorvik
