/*
 * Words the error records of settings files and test recordings as English text. The kind or
 * reason in a record selects the sentence and with it the fields that are read, so whoever fills a
 * record must set the fields its sentence prints. A recording's text is the line number followed
 * by englishReason(), which hands errors inside a note to noteText(); that in turn hands bad
 * settings to the englishText() for settings files. The functions share no state and change
 * nothing in the records.
 */
#include "english_findings.h"

#include <QJsonArray>

#include "settings_file.h"

using namespace zorvik;

namespace {

// How a value that does not fit is shown back to the one who wrote it.
QString describe(const QJsonValue& value) {
    // The spelled value is preferred because users can then find it in their file. Arrays and
    // objects are named by type only, which keeps the message to one short line; "nothing" is what
    // remains, such as an undefined value.
    if (const std::optional<QString> spelled = spelledJsonValue(value)) {
        return *spelled;
    }
    return value.isArray()    ? QStringLiteral("an array")
           : value.isObject() ? QStringLiteral("an object")
                              : QStringLiteral("nothing");
}

QString noteText(const NoteError& error) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. None leaves the switch and gives an empty text.
    switch (error.kind) {
        case NoteError::Kind::None:
            break;
        case NoteError::Kind::NotJson:
            return QStringLiteral("not JSON: %1").arg(error.json.errorString());
        case NoteError::Kind::NotJsonObject:
            return QStringLiteral("not a JSON object");
        case NoteError::Kind::NotText:
            return QStringLiteral("\"%1\" is missing or not text").arg(error.key);
        case NoteError::Kind::NeitherObjectNorNull:
            return QStringLiteral("\"%1\" is missing or neither an object nor null").arg(error.key);
        case NoteError::Kind::NotObject:
            return QStringLiteral("\"%1\" is not an object").arg(error.key);
        case NoteError::Kind::BadSettings:
            // Nests one finding in another: a missing field "b" in the settings under "a" reads
            // "a": missing field "b", with the quotes kept around both names.
            return QStringLiteral("\"%1\": %2").arg(error.key, englishText(error.settings));
    }
    return {};
}

QString notRegular(const QString& path, FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return QStringLiteral("cannot open %1: no such file").arg(path);
        case FileKind::Folder:
            return QStringLiteral("%1 is a folder, not a file").arg(path);
        case FileKind::Pipe:
            return QStringLiteral("%1 is a pipe (FIFO), not a regular file").arg(path);
        case FileKind::Socket:
            return QStringLiteral("%1 is a socket, not a regular file").arg(path);
        // Kinds without a sentence of their own leave the switch and get the one below it.
        case FileKind::Device:
        case FileKind::Regular:
        case FileKind::Unknown:
            break;
    }
    return QStringLiteral("%1 is a device, not a regular file").arg(path);
}

QString columnName(int column) {
    const std::string_view name = recordingColumnName(column);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString timeText(const RecordedTime& time) {
    // The record holds the offset from UTC in minutes and the formatter is given seconds: 120
    // minutes, for +02:00, becomes 7200.
    return QString::fromStdString(formatRecordingTime(time.ms, time.utcOffsetMinutes * 60));
}

}  // namespace

QString englishText(const SettingsFileError& error) {
    using Kind = SettingsFileError::Kind;
    // The meaning of error.max changes with the kind: a size in bytes for TooLarge, the supported
    // version for UnsupportedVersion, the upper bound for OutOfRange, and the number of lines for
    // the list kinds.
    switch (error.kind) {
        case Kind::None:
            break;
        case Kind::CannotRead:
            return QStringLiteral("cannot read: %1").arg(error.systemReason);
        case Kind::TooLarge:
            // The limit is divided as a whole number, so it shows exactly only when it is a
            // multiple of 1024: 2048 bytes give 2 KiB, and 2047 would give 1.
            return QStringLiteral("larger than %1 KiB; no settings file is that large").arg(error.max / 1024);
        case Kind::CutShort:
            return QStringLiteral("cut short: UTF-16 text of an odd number of bytes");
        case Kind::NotJson:
            return QStringLiteral("not valid JSON: %1 at offset %2")
                .arg(error.json.errorString())
                .arg(error.json.offset);
        case Kind::NotJsonObject:
            return QStringLiteral("the file must hold a JSON object");
        case Kind::FieldTwice:
            return QStringLiteral("field \"%1\" is given more than once").arg(error.field);
        case Kind::UnknownField:
            return QStringLiteral("unknown field \"%1\"").arg(error.field);
        case Kind::MissingField:
            return QStringLiteral("missing field \"%1\"").arg(error.field);
        case Kind::WrongFormat:
            // All three texts go in with one arg() call. A value from the file that itself
            // contains "%1" is therefore printed as it stands and not filled in.
            return QStringLiteral("\"%1\" must be \"%2\", not %3")
                .arg(error.field, kSettingsFileFormat, describe(error.value));
        case Kind::UnsupportedVersion:
            return QStringLiteral("\"%1\" %2 is not supported; this program reads version %3")
                .arg(error.field, describe(error.value))
                .arg(error.max);
        case Kind::NotWholeNumber:
            return QStringLiteral("\"%1\" must be a whole number, not %2")
                .arg(error.field, describe(error.value));
        case Kind::OutOfRange:
            // For a field "a" holding 12 with bounds 0 and 9 this gives "a" is 12, outside 0..9;
            // both bounds are themselves allowed values.
            return QStringLiteral("\"%1\" is %2, outside %3..%4")
                .arg(error.field, describe(error.value))
                .arg(error.min)
                .arg(error.max);
        case Kind::NotTrueOrFalse:
            return QStringLiteral("\"%1\" must be true or false, not %2")
                .arg(error.field, describe(error.value));
        case Kind::NotObject:
            return QStringLiteral("\"%1\" must be an object, not %2").arg(error.field, describe(error.value));
        case Kind::LinesNotArray:
            return QStringLiteral("\"%1\" must be an array of %2 line objects, not %3")
                .arg(error.field)
                .arg(error.max)
                .arg(describe(error.value));
        case Kind::WrongEntryCount:
            // Counts the entries of the value itself, so the record must carry the whole array.
            // toArray() on anything else gives an empty array, and the text would then speak of 0
            // entries.
            return QStringLiteral("\"%1\" has %2 entries; it must have exactly %3, one per line")
                .arg(error.field)
                .arg(error.value.toArray().size())
                .arg(error.max);
        case Kind::CalibrationNotList:
            return QStringLiteral("\"%1\" must list %2 values, one per line").arg(error.field).arg(error.max);
        case Kind::NotBackup:
            return QStringLiteral("no \"%1\" (what the unit held before a write): not a backup")
                .arg(error.field);
    }
    return {};
}

// Gives the reason without the line number, for use where the place is shown separately or does
// not matter; englishText() below adds it.
QString englishReason(const RecordingIssue& issue) {
    using Reason = RecordingIssue::Reason;
    switch (issue.reason) {
        case Reason::NotRegular:
            return notRegular(issue.path, issue.file);
        case Reason::CannotOpen:
            return QStringLiteral("cannot open %1: %2").arg(issue.path, issue.systemReason);
        case Reason::NotRecording:
            return QStringLiteral("not a test recording: its first line is not the recording header");
        case Reason::EmptyFile:
            return QStringLiteral("the file is empty");
        case Reason::CutShort:
            return QStringLiteral("the row is cut short (no line end), skipped");
        case Reason::TextAfterQuote:
            // Columns are counted from 0 in the record and from 1 in the text, so column 0 is
            // reported as "column 1".
            return QStringLiteral("column %1: text after the closing quote").arg(issue.column + 1);
        case Reason::QuoteNotClosed:
            return QStringLiteral("column %1: a quoted field is not closed").arg(issue.column + 1);
        case Reason::ColumnCount:
            return QStringLiteral("%1 columns, not %2").arg(issue.columns).arg(kRecordingColumns);
        case Reason::NotWholeNumber:
            return QStringLiteral("%1 \"%2\" is not a whole number")
                .arg(columnName(issue.column), issue.text);
        case Reason::NotNumber:
            return QStringLiteral("%1 \"%2\" is not a number").arg(columnName(issue.column), issue.text);
        case Reason::OutOfRange:
            // The lower bound is part of the sentence, so this reason suits only values whose
            // range starts at 0; the record supplies just the maximum.
            return QStringLiteral("%1 is %2, outside 0..%3")
                .arg(columnName(issue.column), issue.text)
                .arg(issue.max);
        case Reason::BadTime:
            return QStringLiteral("time \"%1\" is not yyyy-MM-ddTHH:mm:ss.zzz±hh:mm").arg(issue.text);
        case Reason::UnknownStatus:
            // The list of statuses comes from tickStatusNames() instead of being spelled out here,
            // so the message does not need changing along with it.
            return QStringLiteral("status \"%1\" is none of %2")
                .arg(issue.text, QString::fromStdString(tickStatusNames()));
        case Reason::BadOverLimit:
            return QStringLiteral("over_limit \"%1\" is not line numbers 1..%2, ascending, joined by spaces")
                .arg(issue.text)
                .arg(kLineCount);
        case Reason::NoLineOverLimit:
            return QStringLiteral("an over_limit row names no line over the limit");
        case Reason::OverLimitLines:
            return QStringLiteral("over_limit lines on a %1 row").arg(tickStatusName(issue.status));
        case Reason::LevelMissing:
            return QStringLiteral("%1 is empty; %2 rows hold all four levels")
                .arg(columnName(issue.column), tickStatusName(issue.status));
        case Reason::Checksums:
            return QStringLiteral("checksums on a %1 row").arg(tickStatusName(issue.status));
        case Reason::NoFacts:
            return QStringLiteral("the first row's note holds no test facts");
        case Reason::BadFacts:
            // The text before the colon tells which note is meant, the facts of the test here and
            // the unit's return in BadReturn; noteText() words both in the same way.
            return QStringLiteral("the note's test facts: %1").arg(noteText(issue.note));
        case Reason::StrayNote:
            return QStringLiteral("a note outside the first row, ignored");
        case Reason::BadReturn:
            return QStringLiteral("the note of the unit's return: %1").arg(noteText(issue.note));
        case Reason::ClockBack:
            // Needs two places: before and beforeLine describe the earlier row, time the row at
            // fault, whose own line number englishText() puts in front.
            return QStringLiteral("the clock went back from %1 (line %2) to %3; the row is kept")
                .arg(timeText(issue.before))
                .arg(issue.beforeLine)
                .arg(timeText(issue.time));
    }
    return {};
}

QString englishText(const RecordingIssue& issue) {
    const QString reason = englishReason(issue);
    // A line of 0 marks a finding about the file as a whole, such as one that cannot be opened,
    // and gets no prefix. The reason is filled in last because it can quote text from the file; a
    // "%2" in there is then left alone.
    return issue.line > 0 ? QStringLiteral("line %1: %2").arg(issue.line).arg(reason) : reason;
}
