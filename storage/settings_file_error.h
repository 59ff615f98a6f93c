#pragma once

#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

namespace zorvik {

// Why a settings file, or settings kept in a recording or a backup, were refused: what was wrong, the
// field at fault as the file spells it ("lines[0].range") and the values involved. Each front end puts
// it in its own words.
struct SettingsFileError {
    enum class Kind {
        None,
        CannotRead,          // the file could not be read: `systemReason`
        TooLarge,            // the file is larger than `max` bytes
        CutShort,            // UTF-16 text of an odd number of bytes: the file ends inside a character
        NotJson,             // `json` says what is wrong and where
        NotJsonObject,       // the file holds JSON, but no object
        FieldTwice,          // `field` is given more than once
        UnknownField,        // `field` is none of the format's
        MissingField,        // `field` is not there
        WrongFormat,         // "format" holds `value`, not kSettingsFileFormat
        UnsupportedVersion,  // "version" holds `value`, not `max`
        NotWholeNumber,      // `field` holds `value`
        OutOfRange,          // `field` holds `value`, outside `min`..`max`
        NotTrueOrFalse,      // `field` holds `value`
        NotObject,           // `field` holds `value`, where an object belongs
        LinesNotArray,       // `field` holds `value`, where an array of `max` line objects belongs
        WrongEntryCount,     // `field` holds `value`, an array of other than `max` entries
        CalibrationNotList,  // `field` is no list of `max` values
        NotBackup,           // there is no `field` (what the unit held before a write)
    };
    Kind kind = Kind::None;
    QString field;
    // What the file holds at `field`.
    QJsonValue value;
    // What is allowed there: a range, or a count or version (then `max`).
    std::int64_t min = 0;
    std::int64_t max = 0;
    QString systemReason;
    QJsonParseError json{};

    explicit operator bool() const { return kind != Kind::None; }
};

// A value as JSON spells it, for a message to show back what the file holds: "\"no\"", "2.5", "true",
// "null"; none for an array, an object or no value, which each front end names in its own words.
std::optional<QString> spelledJsonValue(const QJsonValue& value);

}  // namespace zorvik
