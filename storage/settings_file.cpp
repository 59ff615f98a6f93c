/*
 * Turns unit settings into JSON and back, holding the reading side to exactly what the writing
 * side produces. Both serializeSettingsFile and settingsJson take field names from
 * settingsFieldName, and the readers use the same names for their lookups and errors.
 * parseSettingsFile goes from syntax to repeated keys, header, key set and single values, while
 * parseSettingsJson enters at the key set for an object nested elsewhere. The readers stop at the
 * first fault and pass it up through a shared SettingsFileError, so a caller gets one fault and no
 * half-read settings.
 */
#include "settings_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "json_duplicate_keys.h"

namespace zorvik {
namespace {

// These keys serve writing, reading and error paths alike, so renaming one changes the format:
// with another name for "lines", files saved before would be refused with UnknownField.
const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kLinesKey = QStringLiteral("lines");
const QString kCalibrationKey = QStringLiteral("calibration");
const QString kBackupKey = QStringLiteral("backup");

// Takes an index from 0, whereas settingsFieldPath takes a line from 1 and subtracts one before
// calling this.
QString linePath(int lineIndex) {
    return QStringLiteral("%1[%2]").arg(kLinesKey).arg(lineIndex);
}

// Leaves `min` and `max` at 0; callers whose error names a limit set them afterwards. Without
// `value` the error carries Undefined, which spelledJsonValue answers with nothing.
SettingsFileError fieldError(SettingsFileError::Kind kind, const QString& field,
                             const QJsonValue& value = QJsonValue::Undefined) {
    SettingsFileError error;
    error.kind = kind;
    error.field = field;
    error.value = value;
    return error;
}

// Accepts whole numbers only; 5.0 is 5, but 5.5 and "5" are no setting.
std::optional<int> wholeNumber(const QJsonValue& value, const QString& path, int min, int max,
                               SettingsFileError& error) {
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number) {
        error = fieldError(SettingsFileError::Kind::NotWholeNumber, path, value);
        return std::nullopt;
    }
    // Compared as doubles, before the cast: 1e12 is a whole number but doesn't fit an int, and
    // converting it first would be undefined.
    if (number < min || number > max) {
        error = fieldError(SettingsFileError::Kind::OutOfRange, path, value);
        error.min = min;
        error.max = max;
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// Every key of `object` must be known and every required one present; `prefix` places the object in
// the file for the message.
bool hasExactKeys(const QJsonObject& object, const QStringList& required, const QStringList& optional,
                  const QString& prefix, SettingsFileError& error) {
    // Unknown keys are looked for before missing ones, so a misspelt "rnage" is reported under the
    // name the user typed and not as a missing "range".
    for (const QString& key : object.keys()) {
        if (!required.contains(key) && !optional.contains(key)) {
            error = fieldError(SettingsFileError::Kind::UnknownField, prefix + key);
            return false;
        }
    }
    for (const QString& key : required) {
        if (!object.contains(key)) {
            error = fieldError(SettingsFileError::Kind::MissingField, prefix + key);
            return false;
        }
    }
    return true;
}

// Checks the format before the version, since a version number says something only within a known
// format.
bool readHeader(const QJsonObject& root, SettingsFileError& error) {
    if (!root.contains(kFormatKey)) {
        error = fieldError(SettingsFileError::Kind::MissingField, kFormatKey);
        return false;
    }
    if (root.value(kFormatKey) != QJsonValue(kSettingsFileFormat)) {
        error = fieldError(SettingsFileError::Kind::WrongFormat, kFormatKey, root.value(kFormatKey));
        return false;
    }
    if (!root.contains(kVersionKey)) {
        error = fieldError(SettingsFileError::Kind::MissingField, kVersionKey);
        return false;
    }
    const QJsonValue version = root.value(kVersionKey);
    // QJsonValue compares type as well as value, so a version given as the string "1" is refused
    // like any other version.
    if (version != QJsonValue(kSettingsFileVersion)) {
        error = fieldError(SettingsFileError::Kind::UnsupportedVersion, kVersionKey, version);
        error.min = error.max = kSettingsFileVersion;
        return false;
    }
    return true;
}

bool readLines(const QJsonValue& value, const QString& prefix, int maxWord, UnitSettings& settings,
               SettingsFileError& error) {
    // toArray() gives an empty array for a value of another type, so the size alone can't tell a
    // wrong type from a wrong count; isArray() picks the error kind.
    const QJsonArray lines = value.toArray();
    if (!value.isArray() || lines.size() != kLineCount) {
        error = fieldError(value.isArray() ? SettingsFileError::Kind::WrongEntryCount
                                           : SettingsFileError::Kind::LinesNotArray,
                           prefix + kLinesKey, value);
        error.min = error.max = kLineCount;
        return false;
    }
    // With the exact keys checked first, an absent field is reported as MissingField; wholeNumber
    // would see Undefined and call it NotWholeNumber.
    const QStringList lineKeys{settingsFieldName(SettingsField::Range),
                               settingsFieldName(SettingsField::ErrorDuration),
                               settingsFieldName(SettingsField::ShortCircuit)};
    for (int index = 0; index < kLineCount; ++index) {
        const QString path = prefix + linePath(index);
        if (!lines[index].isObject()) {
            error = fieldError(SettingsFileError::Kind::NotObject, path, lines[index]);
            return false;
        }
        const QJsonObject line = lines[index].toObject();
        if (!hasExactKeys(line, lineKeys, {}, path + QLatin1Char('.'), error)) {
            return false;
        }
        const auto read = [&](SettingsField field, LineWords& words) {
            const std::optional<int> number =
                wholeNumber(line.value(settingsFieldName(field)),
                            prefix + settingsFieldPath(field, index + 1), kMinSettingValue, maxWord, error);
            if (number) {
                words[index] = static_cast<std::uint16_t>(*number);
            }
            return number.has_value();
        };
        // The || stops at the first field that fails, so a later one can't overwrite the error
        // already set.
        if (!read(SettingsField::Range, settings.range) ||
            !read(SettingsField::ErrorDuration, settings.errorDuration) ||
            !read(SettingsField::ShortCircuit, settings.shortCircuit)) {
            return false;
        }
    }
    return true;
}

// The keys settingsJson writes. parseSettingsFile adds the file's own keys to them, while
// parseSettingsJson takes them alone, so "format" inside a nested settings object is an unknown
// field.
QStringList settingsKeys() {
    return {kLinesKey, settingsFieldName(SettingsField::FrequencyCode),
            settingsFieldName(SettingsField::IntervalMinutes),
            settingsFieldName(SettingsField::ControlDisabled)};
}

// The four settings of `object` ("lines", "frequencyCode", "intervalMinutes", "controlDisabled"), each
// within `limits`; `prefix` places the object in the file for the message.
bool readSettingsFields(const QJsonObject& object, const QString& prefix, SettingsLimits limits,
                        UnitSettings& settings, SettingsFileError& error) {
    // The limits move the upper bound of the words, but both bounds of the frequency code, which
    // the unit may hold below kMinFrequencyCode.
    const bool editable = limits == SettingsLimits::Editable;
    const int maxWord = editable ? kMaxSettingValue : kMaxWord;
    if (!readLines(object.value(kLinesKey), prefix, maxWord, settings, error)) {
        return false;
    }
    const QString frequencyKey = settingsFieldName(SettingsField::FrequencyCode);
    const std::optional<int> frequency =
        wholeNumber(object.value(frequencyKey), prefix + frequencyKey, editable ? kMinFrequencyCode : 0,
                    editable ? kMaxFrequencyCode : kMaxByte, error);
    if (!frequency) {
        return false;
    }
    settings.frequencyCode = static_cast<std::uint8_t>(*frequency);
    const QString intervalKey = settingsFieldName(SettingsField::IntervalMinutes);
    const std::optional<int> interval =
        wholeNumber(object.value(intervalKey), prefix + intervalKey, kMinSettingValue, maxWord, error);
    if (!interval) {
        return false;
    }
    settings.intervalMinutes = static_cast<std::uint16_t>(*interval);
    const QString controlKey = settingsFieldName(SettingsField::ControlDisabled);
    const QJsonValue controlDisabled = object.value(controlKey);
    // toBool() turns any other type into false, so without this test 1 or "true" would be read
    // silently as control not disabled.
    if (!controlDisabled.isBool()) {
        error = fieldError(SettingsFileError::Kind::NotTrueOrFalse, prefix + controlKey, controlDisabled);
        return false;
    }
    settings.controlDisabled = controlDisabled.toBool();
    return true;
}

// Takes any word from 0 to kMaxWord whatever limits apply to the settings, because these are
// reported values and not editable ones. On failure the entries before the bad one are already
// filled, so the caller must drop `calibration`.
bool readCalibration(const QJsonValue& value, LineWords& calibration, SettingsFileError& error) {
    const QJsonArray values = value.toArray();
    if (!value.isArray() || values.size() != kLineCount) {
        error = fieldError(SettingsFileError::Kind::CalibrationNotList, kCalibrationKey, value);
        error.min = error.max = kLineCount;
        return false;
    }
    for (int index = 0; index < kLineCount; ++index) {
        const QString path = QStringLiteral("%1[%2]").arg(kCalibrationKey).arg(index);
        const std::optional<int> number = wholeNumber(values[index], path, 0, kMaxWord, error);
        if (!number) {
            return false;
        }
        calibration[index] = static_cast<std::uint16_t>(*number);
    }
    return true;
}

SettingsFileParse failure(const SettingsFileError& error) {
    return {std::nullopt, error};
}

}  // namespace

// Writer and readers both depend on these spellings. The switch has no default, so compilers that
// check enum switches can point out a newly added field; the empty string after it is reached only
// by a value outside the enum.
QString settingsFieldName(SettingsField field) {
    switch (field) {
        case SettingsField::Range:
            return QStringLiteral("range");
        case SettingsField::ErrorDuration:
            return QStringLiteral("errorDuration");
        case SettingsField::ShortCircuit:
            return QStringLiteral("shortCircuit");
        case SettingsField::FrequencyCode:
            return QStringLiteral("frequencyCode");
        case SettingsField::IntervalMinutes:
            return QStringLiteral("intervalMinutes");
        case SettingsField::ControlDisabled:
            return QStringLiteral("controlDisabled");
    }
    return {};
}

// For a per-line field `line` must be 1 or more: the default 0 would give "lines[-1].range".
QString settingsFieldPath(SettingsField field, int line) {
    if (!isPerLineField(field)) {
        return settingsFieldName(field);
    }
    return linePath(line - 1) + QLatin1Char('.') + settingsFieldName(field);
}

// Works on its own copy, so the caller keeps the raw values; saveSettingsBackup relies on that to
// store both forms. controlDisabled has no range and passes through.
UnitSettings clampedToEditableRange(UnitSettings settings) {
    // The list holds pointers so that the loop changes the members themselves; a list of LineWords
    // would hold copies.
    for (LineWords* words : {&settings.range, &settings.errorDuration, &settings.shortCircuit}) {
        for (std::uint16_t& word : *words) {
            word = static_cast<std::uint16_t>(std::clamp<int>(word, kMinSettingValue, kMaxSettingValue));
        }
    }
    settings.intervalMinutes = static_cast<std::uint16_t>(
        std::clamp<int>(settings.intervalMinutes, kMinSettingValue, kMaxSettingValue));
    settings.frequencyCode = static_cast<std::uint8_t>(
        std::clamp<int>(settings.frequencyCode, kMinFrequencyCode, kMaxFrequencyCode));
    return settings;
}

// Writes the values as they are, without a range check, so it also serves for the raw words in a
// backup. It puts out kLineCount line objects, the number readLines insists on.
QJsonObject settingsJson(const UnitSettings& settings) {
    QJsonArray lines;
    for (int index = 0; index < kLineCount; ++index) {
        lines.append(QJsonObject{
            {settingsFieldName(SettingsField::Range), settings.range[index]},
            {settingsFieldName(SettingsField::ErrorDuration), settings.errorDuration[index]},
            {settingsFieldName(SettingsField::ShortCircuit), settings.shortCircuit[index]},
        });
    }
    return QJsonObject{
        {kLinesKey, lines},
        {settingsFieldName(SettingsField::FrequencyCode), settings.frequencyCode},
        {settingsFieldName(SettingsField::IntervalMinutes), settings.intervalMinutes},
        {settingsFieldName(SettingsField::ControlDisabled), settings.controlDisabled},
    };
}

// Checks no ranges: settings outside the editable range are written, but parseSettingsFile with
// its default limits would refuse them, so saveSettingsBackup clamps first. An absent optional
// part gets no key and is absent again after parsing.
QByteArray serializeSettingsFile(const SettingsFile& file) {
    QJsonObject root = settingsJson(file.settings);
    root.insert(kFormatKey, kSettingsFileFormat);
    root.insert(kVersionKey, kSettingsFileVersion);
    if (file.backup) {
        root.insert(kBackupKey, *file.backup);
    }
    if (file.calibration) {
        QJsonArray calibration;
        for (const std::uint16_t value : *file.calibration) {
            calibration.append(value);
        }
        root.insert(kCalibrationKey, calibration);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsFileParse parseSettingsFile(const QByteArray& bytes, SettingsLimits limits) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        SettingsFileError error;
        error.kind = SettingsFileError::Kind::NotJson;
        error.json = parseError;
        return failure(error);
    }
    if (!document.isObject()) {
        return failure(fieldError(SettingsFileError::Kind::NotJsonObject, QString()));
    }
    // Must look at the raw bytes: a QJsonObject holds one value per key, so a second "range" in a
    // line would already have vanished from `document`.
    if (const std::optional<QString> twice = firstDuplicateKey(bytes)) {
        return failure(fieldError(SettingsFileError::Kind::FieldTwice, *twice));
    }
    const QJsonObject root = document.object();
    SettingsFileError error;
    // A file of another format or version may well have other fields: say that first.
    if (!readHeader(root, error) || !hasExactKeys(root, settingsKeys() + QStringList{kFormatKey, kVersionKey},
                                                  {kCalibrationKey, kBackupKey}, QString(), error)) {
        return failure(error);
    }
    SettingsFile file;
    if (!readSettingsFields(root, QString(), limits, file.settings, error)) {
        return failure(error);
    }
    if (root.contains(kCalibrationKey)) {
        // Filled apart from `file` and handed over only when every entry has been read.
        LineWords calibration{};
        if (!readCalibration(root.value(kCalibrationKey), calibration, error)) {
            return failure(error);
        }
        file.calibration = calibration;
    }
    if (root.contains(kBackupKey)) {
        const QJsonValue backup = root.value(kBackupKey);
        // Only the type is checked here. The contents wait for heldSettingsOfBackup, so a file
        // whose backup part is incomplete can still be opened for its settings.
        if (!backup.isObject()) {
            return failure(fieldError(SettingsFileError::Kind::NotObject, kBackupKey, backup));
        }
        file.backup = backup.toObject();
    }
    // The empty error has Kind::None and so tests as false, which together with a set `file` marks
    // success.
    return {file, {}};
}

std::optional<UnitSettings> parseSettingsJson(const QJsonValue& value, const QString& path,
                                              SettingsLimits limits, SettingsFileError& error) {
    if (!value.isObject()) {
        error = fieldError(SettingsFileError::Kind::NotObject, path, value);
        return std::nullopt;
    }
    // The dot joins the path to the field names: "backup.held" and "intervalMinutes" become
    // "backup.held.intervalMinutes" in an error.
    const QString prefix = path + QLatin1Char('.');
    UnitSettings settings;
    // The key check has to come first, as readSettingsFields looks keys up without asking whether
    // they exist. `error` is written only on failure.
    if (!hasExactKeys(value.toObject(), settingsKeys(), {}, prefix, error) ||
        !readSettingsFields(value.toObject(), prefix, limits, settings, error)) {
        return std::nullopt;
    }
    return settings;
}

}  // namespace zorvik
