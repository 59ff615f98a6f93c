/*
 * Turns settings into JSON and back, and refuses anything it does not fully recognise. Reading
 * goes from the outside in: JSON syntax, repeated keys, format and version, the set of keys, then
 * each value. The first fault ends the parse, and its message carries the path of the field, built
 * from a prefix handed down through the helpers. The same settings reader serves the top level of
 * a file and an object nested in it, such as a backup's held words. Writing does no range checks,
 * so a caller that needs editable values clamps them first.
 */
#include "settings_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "json_duplicate_keys.h"

namespace zorvik {
namespace {

const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kLinesKey = QStringLiteral("lines");
const QString kCalibrationKey = QStringLiteral("calibration");
const QString kBackupKey = QStringLiteral("backup");

// Counts from 0, as the JSON array does: index 1 gives "lines[1]".
QString linePath(int lineIndex) {
    return QStringLiteral("%1[%2]").arg(kLinesKey).arg(lineIndex);
}

// How a value that does not fit is shown back to the one who wrote it.
QString describe(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return QLatin1Char('"') + value.toString() + QLatin1Char('"');
        case QJsonValue::Double:
            // The shortest digits that read back as the same number, so 5.5 is shown as 5.5 and
            // not rounded or padded.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            // Undefined is what QJsonObject::value() returns for an absent key.
            break;
    }
    return QStringLiteral("nothing");
}

// Accepts whole numbers only; 5.0 is 5, but 5.5 and "5" are no setting.
std::optional<int> wholeNumber(const QJsonValue& value, const QString& path, int min, int max,
                               QString& error) {
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number) {
        error = QStringLiteral("\"%1\" must be a whole number, not %2").arg(path, describe(value));
        return std::nullopt;
    }
    // Compared as a double, before the cast: 1e300 is a whole number too, and converting it to int
    // would be undefined behaviour.
    if (number < min || number > max) {
        error = QStringLiteral("\"%1\" is %2, outside %3..%4").arg(path, describe(value)).arg(min).arg(max);
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// Every key of `object` must be known and every required one present; `prefix` places the object in
// the file for the message.
bool hasExactKeys(const QJsonObject& object, const QStringList& required, const QStringList& optional,
                  const QString& prefix, QString& error) {
    // Unknown keys are looked for before missing ones, so a misspelt "rnage" is reported under the
    // name the writer typed rather than as a missing "range".
    for (const QString& key : object.keys()) {
        if (!required.contains(key) && !optional.contains(key)) {
            error = QStringLiteral("unknown field \"%1%2\"").arg(prefix, key);
            return false;
        }
    }
    for (const QString& key : required) {
        if (!object.contains(key)) {
            error = QStringLiteral("missing field \"%1%2\"").arg(prefix, key);
            return false;
        }
    }
    return true;
}

bool readHeader(const QJsonObject& root, QString& error) {
    if (!root.contains(kFormatKey)) {
        error = QStringLiteral("missing field \"%1\"").arg(kFormatKey);
        return false;
    }
    // Compared as JSON values, so the type has to match as well as the content.
    if (root.value(kFormatKey) != QJsonValue(kSettingsFileFormat)) {
        error = QStringLiteral("\"%1\" must be \"%2\", not %3")
                    .arg(kFormatKey, kSettingsFileFormat, describe(root.value(kFormatKey)));
        return false;
    }
    if (!root.contains(kVersionKey)) {
        error = QStringLiteral("missing field \"%1\"").arg(kVersionKey);
        return false;
    }
    const QJsonValue version = root.value(kVersionKey);
    // Only the exact version passes; a version written as the string "1" is refused too, and the
    // quotes in the message show why.
    if (version != QJsonValue(kSettingsFileVersion)) {
        error = QStringLiteral("\"%1\" %2 is not supported; this program reads version %3")
                    .arg(kVersionKey, describe(version))
                    .arg(kSettingsFileVersion);
        return false;
    }
    return true;
}

// Fills the three per-line arrays of `settings` from the array of line objects. On failure the
// lines before the fault are already stored, so the callers drop `settings` when this returns
// false.
bool readLines(const QJsonValue& value, const QString& prefix, int maxWord, UnitSettings& settings,
               QString& error) {
    const QJsonArray lines = value.toArray();
    // toArray() gives an empty array for any other type; testing the type first keeps such a value
    // from being reported as a list with 0 entries.
    if (!value.isArray()) {
        error = QStringLiteral("\"%1\" must be an array of %2 line objects, not %3")
                    .arg(prefix + kLinesKey)
                    .arg(kLineCount)
                    .arg(describe(value));
        return false;
    }
    // The exact count is what lets the loop below index `lines` and the word arrays without
    // further checks.
    if (lines.size() != kLineCount) {
        error = QStringLiteral("\"%1\" has %2 entries; it must have exactly %3, one per line")
                    .arg(prefix + kLinesKey)
                    .arg(lines.size())
                    .arg(kLineCount);
        return false;
    }
    const QStringList lineKeys{settingsFieldName(SettingsField::Range),
                               settingsFieldName(SettingsField::ErrorDuration),
                               settingsFieldName(SettingsField::ShortCircuit)};
    for (int index = 0; index < kLineCount; ++index) {
        const QString path = prefix + linePath(index);
        if (!lines[index].isObject()) {
            error = QStringLiteral("\"%1\" must be an object, not %2").arg(path, describe(lines[index]));
            return false;
        }
        const QJsonObject line = lines[index].toObject();
        if (!hasExactKeys(line, lineKeys, {}, path + QLatin1Char('.'), error)) {
            return false;
        }
        // Reads one field of this line into its place in `words`. settingsFieldPath() counts lines
        // from 1, hence index + 1: index 1 with the prefix "backup.held." is reported as
        // "backup.held.lines[1].range".
        const auto read = [&](SettingsField field, LineWords& words) {
            const std::optional<int> number =
                wholeNumber(line.value(settingsFieldName(field)),
                            prefix + settingsFieldPath(field, index + 1), kMinSettingValue, maxWord, error);
            if (number) {
                // The cast itself checks nothing; it relies on `maxWord` fitting in 16 bits.
                words[index] = static_cast<std::uint16_t>(*number);
            }
            return number.has_value();
        };
        // The || stops at the first field that fails, so a later one cannot overwrite its message.
        if (!read(SettingsField::Range, settings.range) ||
            !read(SettingsField::ErrorDuration, settings.errorDuration) ||
            !read(SettingsField::ShortCircuit, settings.shortCircuit)) {
            return false;
        }
    }
    return true;
}

// The keys a settings object must have wherever it stands. The top level of a file adds the format
// and version keys to them; a nested object has these alone.
QStringList settingsKeys() {
    return {kLinesKey, settingsFieldName(SettingsField::FrequencyCode),
            settingsFieldName(SettingsField::IntervalMinutes),
            settingsFieldName(SettingsField::ControlDisabled)};
}

// The four settings of `object` ("lines", "frequencyCode", "intervalMinutes", "controlDisabled"), each
// within `limits`; `prefix` places the object in the file for the message.
bool readSettingsFields(const QJsonObject& object, const QString& prefix, SettingsLimits limits,
                        UnitSettings& settings, QString& error) {
    const bool editable = limits == SettingsLimits::Editable;
    // The limits change just the upper bound of a word; the lower one is kMinSettingValue either
    // way. The frequency code below changes at both ends.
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
    // toBool() returns false for any other type, so a 0 or the string "true" would quietly be read
    // as "not disabled" without this check.
    if (!controlDisabled.isBool()) {
        error = QStringLiteral("\"%1\" must be true or false, not %2")
                    .arg(prefix + controlKey, describe(controlDisabled));
        return false;
    }
    settings.controlDisabled = controlDisabled.toBool();
    return true;
}

// Checked against the full word range whatever limits the settings are read with, as these values
// come from the unit and are not editable.
bool readCalibration(const QJsonValue& value, LineWords& calibration, QString& error) {
    const QJsonArray values = value.toArray();
    // One message covers both a wrong type and a wrong count; past this point every index below
    // kLineCount is present.
    if (!value.isArray() || values.size() != kLineCount) {
        error =
            QStringLiteral("\"%1\" must list %2 values, one per line").arg(kCalibrationKey).arg(kLineCount);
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

SettingsFileParse failure(const QString& error) {
    return {std::nullopt, error};
}

}  // namespace

// Writing and reading both take their keys from here, so they cannot drift apart. Changing a
// string makes files already saved unreadable: the old key becomes unknown and the new one
// missing.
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

QString settingsFieldPath(SettingsField field, int line) {
    if (!isPerLineField(field)) {
        return settingsFieldName(field);
    }
    // A per-line field needs a line of 1 or more; the default 0 would give "lines[-1]".
    return linePath(line - 1) + QLatin1Char('.') + settingsFieldName(field);
}

// Works on its own copy, so the caller keeps the raw values. `controlDisabled` has no range and
// passes through unchanged.
UnitSettings clampedToEditableRange(UnitSettings settings) {
    // Loops over pointers so that the words are changed in `settings` itself and not in copies of
    // the arrays.
    for (LineWords* words : {&settings.range, &settings.errorDuration, &settings.shortCircuit}) {
        for (std::uint16_t& word : *words) {
            // The type is spelled out because std::clamp needs its value and both bounds to have
            // one type, and the word is narrower than int.
            word = static_cast<std::uint16_t>(std::clamp<int>(word, kMinSettingValue, kMaxSettingValue));
        }
    }
    settings.intervalMinutes = static_cast<std::uint16_t>(
        std::clamp<int>(settings.intervalMinutes, kMinSettingValue, kMaxSettingValue));
    settings.frequencyCode = static_cast<std::uint8_t>(
        std::clamp<int>(settings.frequencyCode, kMinFrequencyCode, kMaxFrequencyCode));
    return settings;
}

// Turns the three arrays, one per field, into one object per line; readLines() does the reverse.
// The order of the array is the only thing that says which line an entry belongs to. Values are
// written as they are, in range or not.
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

QByteArray serializeSettingsFile(const SettingsFile& file) {
    QJsonObject root = settingsJson(file.settings);
    root.insert(kFormatKey, kSettingsFileFormat);
    root.insert(kVersionKey, kSettingsFileVersion);
    // An absent part is left out rather than written as null, which parseSettingsFile() would
    // refuse. The order of the inserts does not matter, since QJsonObject sorts its keys.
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
        return failure(QStringLiteral("not valid JSON: %1 at offset %2")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    }
    if (!document.isObject()) {
        return failure(QStringLiteral("the file must hold a JSON object"));
    }
    // Searched in the raw bytes, because the parsed document keeps one value per key and no longer
    // shows that there was a second.
    if (const std::optional<QString> twice = firstDuplicateKey(bytes)) {
        return failure(QStringLiteral("field \"%1\" is given more than once").arg(*twice));
    }
    const QJsonObject root = document.object();
    QString error;
    // A file of another format or version may well have other fields: say that first.
    if (!readHeader(root, error) || !hasExactKeys(root, settingsKeys() + QStringList{kFormatKey, kVersionKey},
                                                  {kCalibrationKey, kBackupKey}, QString(), error)) {
        return failure(error);
    }
    SettingsFile file;
    // The key check above has made sure each required field is there, so what can still fail here
    // is a field's type, count or range.
    if (!readSettingsFields(root, QString(), limits, file.settings, error)) {
        return failure(error);
    }
    if (root.contains(kCalibrationKey)) {
        // Read into a local first, so that `file.calibration` is set only once every value has
        // passed.
        LineWords calibration{};
        if (!readCalibration(root.value(kCalibrationKey), calibration, error)) {
            return failure(error);
        }
        file.calibration = calibration;
    }
    if (root.contains(kBackupKey)) {
        const QJsonValue backup = root.value(kBackupKey);
        if (!backup.isObject()) {
            return failure(
                QStringLiteral("\"%1\" must be an object, not %2").arg(kBackupKey, describe(backup)));
        }
        // Only its being an object is checked here; a file with a damaged "held" part still opens,
        // and the fault shows when heldSettingsOfBackup() reads it.
        file.backup = backup.toObject();
    }
    return {file, QString()};
}

std::optional<UnitSettings> parseSettingsJson(const QJsonValue& value, const QString& path,
                                              SettingsLimits limits, QString& error) {
    if (!value.isObject()) {
        error = QStringLiteral("\"%1\" must be an object, not %2").arg(path, describe(value));
        return std::nullopt;
    }
    // With the path "backup.held" a bad interval is reported as "backup.held.intervalMinutes".
    const QString prefix = path + QLatin1Char('.');
    UnitSettings settings;
    // The keys are checked first, so the reader never meets an absent field. `error` is written
    // only on failure; on success it keeps what the caller had in it.
    if (!hasExactKeys(value.toObject(), settingsKeys(), {}, prefix, error) ||
        !readSettingsFields(value.toObject(), prefix, limits, settings, error)) {
        return std::nullopt;
    }
    return settings;
}

}  // namespace zorvik
