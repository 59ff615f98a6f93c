/*
 * Lists the settings whose values differ between what was written and what the unit holds,
 * comparing raw values field by field. An empty list means that no compared value differs, which
 * checkWrite() takes as a write that was kept.
 */
#include "settings_diff.h"

namespace zorvik {

bool isPerLineField(SettingsField field) {
    return field == SettingsField::Range || field == SettingsField::ErrorDuration ||
           field == SettingsField::ShortCircuit;
}

bool SettingDifference::operator==(const SettingDifference& other) const {
    return field == other.field && line == other.line && written == other.written && held == other.held;
}

std::vector<SettingDifference> compareSettings(const UnitSettings& written, const UnitSettings& held) {
    std::vector<SettingDifference> differences;
    const auto compare = [&](SettingsField field, int line, int writtenValue, int heldValue) {
        if (writtenValue != heldValue) {
            differences.push_back({field, line, writtenValue, heldValue});
        }
    };
    for (int index = 0; index < kLineCount; ++index) {
        const int line = index + 1;
        compare(SettingsField::Range, line, written.range[index], held.range[index]);
        compare(SettingsField::ErrorDuration, line, written.errorDuration[index], held.errorDuration[index]);
        compare(SettingsField::ShortCircuit, line, written.shortCircuit[index], held.shortCircuit[index]);
    }
    compare(SettingsField::FrequencyCode, 0, written.frequencyCode, held.frequencyCode);
    compare(SettingsField::IntervalMinutes, 0, written.intervalMinutes, held.intervalMinutes);
    compare(SettingsField::ControlDisabled, 0, written.controlDisabled, held.controlDisabled);
    return differences;
}

}  // namespace zorvik
