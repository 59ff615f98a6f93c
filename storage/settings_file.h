#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "editable_range.h"
#include "protocol.h"
#include "settings_diff.h"
#include "settings_file_error.h"

// The settings file: a unit's editable settings as JSON, so that settings read from one unit can be
// kept, edited by hand and written to others.
namespace zorvik {

inline const QString kSettingsFileFormat = QStringLiteral("zorvik-settings");
constexpr int kSettingsFileVersion = 1;

struct SettingsFile {
    UnitSettings settings;
    // What the unit reported when the file was read from it. Informational: never written to a unit.
    std::optional<LineWords> calibration{};
    // In a backup taken before a write: when, on which port, what the unit held (its raw words) and
    // what was about to be written. Kept as it stands; only a restore reads it (settings_backup.h).
    std::optional<QJsonObject> backup{};
};

// The field's key in the file: "range", "intervalMinutes".
QString settingsFieldName(SettingsField field);
// Where the field sits in the file; `line` counts from 1 and is used only for the per-line fields:
// line 2's range is "lines[1].range".
QString settingsFieldPath(SettingsField field, int line = 0);

// The settings as the window's fields can hold them: each value clamped to its editable range.
UnitSettings clampedToEditableRange(UnitSettings settings);

// The settings as the file holds them: "lines", "frequencyCode", "intervalMinutes", "controlDisabled".
QJsonObject settingsJson(const UnitSettings& settings);

QByteArray serializeSettingsFile(const SettingsFile& file);

// Which values a settings object may hold: what the window's fields can, or any word (and byte, for the
// frequency) the unit's settings reply can carry.
enum class SettingsLimits { Editable, Unit };

// Reads a settings object as settingsJson() writes it, with exactly its fields; `path` places it in the
// file for the error ("backup.held").
std::optional<UnitSettings> parseSettingsJson(const QJsonValue& value, const QString& path,
                                              SettingsLimits limits, SettingsFileError& error);

struct SettingsFileParse {
    std::optional<SettingsFile> file;
    // Why there is no file, naming the field at fault; none when there is one.
    SettingsFileError error;
};

// Accepts only a complete, known file: every field present, none unknown, every value within `limits`
// (a test recording's note keeps the settings as the unit held them).
SettingsFileParse parseSettingsFile(const QByteArray& bytes,
                                    SettingsLimits limits = SettingsLimits::Editable);

}  // namespace zorvik
