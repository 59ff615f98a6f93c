/*
 * Checks the exact wording of findings about settings files and recordings, in English and in
 * Russian. Small builders fill in the error structures, and two tables pair each built finding
 * with the sentence expected in either language. Two tests run both tables through the formatters,
 * one test per language, and the third counts the distinct kinds in the tables so that a kind
 * without a row shows up. The tables are built anew on each call, so the tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <set>
#include <vector>

#include "english_findings.h"
#include "finding_texts.h"

// What the readers of settings files and recordings find, and how each front end says it: zorvik-cli in
// the words scripts parse (kept as they were), the windows in Russian.
namespace {

using namespace zorvik;
using Reason = RecordingIssue::Reason;
using ErrorKind = SettingsFileError::Kind;

// The defaults let a row give only what its sentence uses. The default value is Undefined, which
// is not the same as JSON null: the first is worded as "nothing", the second as "null", and the
// tables hold a row for each. The parse error and the system's reason are not parameters, so a
// caller that needs them sets them on the returned object.
SettingsFileError settingsError(ErrorKind kind, const QString& field = QString(),
                                const QJsonValue& value = QJsonValue::Undefined, std::int64_t min = 0,
                                std::int64_t max = 0) {
    SettingsFileError error;
    error.kind = kind;
    error.field = field;
    error.value = value;
    error.min = min;
    error.max = max;
    return error;
}

// Only the kind and the key are set here. A JSON parse error or a nested settings error is added
// by the caller, as issueRows() does for its two prepared notes.
NoteError noteError(NoteError::Kind kind, const QString& key = QString()) {
    NoteError error;
    error.kind = kind;
    error.key = key;
    return error;
}

RecordingIssue issue(Reason reason, std::int64_t line) {
    RecordingIssue issue;
    issue.reason = reason;
    issue.line = line;
    return issue;
}

// The line is 0 because a file that can't be opened has no row to point at. The English text names
// the path and the Russian one leaves it out, so a wrong path shows only in the English test. The
// system's reason is needed just for CannotOpen; for NotRegular the kind of file supplies the
// words.
RecordingIssue fileIssue(Reason reason, const QString& path, FileKind file,
                         const QString& systemReason = QString()) {
    RecordingIssue found = issue(reason, 0);
    found.path = path;
    found.file = file;
    found.systemReason = systemReason;
    return found;
}

// On line 7, about `column`, which holds `text`.
RecordingIssue rowIssue(Reason reason, int column, const QString& text = QString(), std::uint32_t max = 0) {
    // Columns count from 0 here and from 1 in the texts: 16 is reported as "column 17", one past
    // the 15 columns of a row. Most findings name the column instead, such as "line1" or "sample".
    // The max matters only to OutOfRange, so other reasons leave it at 0.
    RecordingIssue found = issue(reason, 7);
    found.column = column;
    found.text = text;
    found.max = max;
    return found;
}

// For findings where a column contradicts the status of its row. The status picks the words:
// OverLimitLines with Measured ends in "on a measured row", and Checksums with ReceiveError in "on
// a receive_error row".
RecordingIssue statusIssue(Reason reason, int column, TickStatus status) {
    RecordingIssue found = rowIssue(reason, column);
    found.status = status;
    return found;
}

RecordingIssue noteIssue(Reason reason, std::int64_t line, const NoteError& note = NoteError()) {
    RecordingIssue found = issue(reason, line);
    found.note = note;
    return found;
}

// Holds the number of columns found, not the number expected: 14 gives "14 columns, not 15", where
// the 15 comes from the formatter.
RecordingIssue columnCount(int columns) {
    RecordingIssue found = issue(Reason::ColumnCount, 7);
    found.columns = columns;
    return found;
}

// 12:23:15 and 11:23:20 UTC on 2026-12-14, written an hour east of it.
RecordingIssue clockBack() {
    // The finding is placed on the later row, and beforeLine points to the row it is compared
    // with, so the text can name both 1002 and 1001.
    RecordingIssue found = issue(Reason::ClockBack, 1002);
    // Milliseconds since the Unix epoch in UTC, then the offset in minutes east. 12:23:15 UTC with
    // an offset of 60 is printed as 13:23:15.000+01:00.
    found.before = {1'797'250'995'000, 60};
    found.beforeLine = 1001;
    // This instant is 3,595 seconds before the other, and both offsets are 60. The time itself
    // therefore went back, unlike at a change of offset alone, where the local time can drop while
    // UTC still rises.
    found.time = {1'797'247'400'000, 60};
    return found;
}

// One finding with its expected sentence in each language. The name appears only in failure
// messages, to tell which row failed. The texts are pointers to string literals, which outlive any
// table, and are decoded as UTF-8 when compared.
struct SettingsRow {
    const char* name;
    SettingsFileError error;
    const char* english;
    const char* russian;
};

// Several kinds have more than one row because the offending value changes the wording: NotObject
// is tried with a number, an array and no value, and NotWholeNumber with a fraction and null.
std::vector<SettingsRow> settingsRows() {
    SettingsFileError notJson = settingsError(ErrorKind::NotJson);
    // The offset and the parser's error code both reach the text: 29 becomes "at offset 29", and
    // the code is put into words in each language.
    notJson.json = {29, QJsonParseError::UnterminatedObject};
    SettingsFileError cannotRead = settingsError(ErrorKind::CannotRead);
    // The system's reason is passed through as it is, so the Russian sentence ends in the same
    // English words.
    cannotRead.systemReason = QStringLiteral("No such file or directory");
    // The meaning of min and max depends on the kind. OutOfRange prints both, so 4097 is "outside
    // 0..4096". TooLarge uses the max as a size in bytes, with 64 * 1024 shown as 64 KiB. The
    // array kinds pass 4 and 4 for an exact count, and UnsupportedVersion passes 1 and 1 for the
    // one version read. The value 1e30 is beyond a 64-bit integer, so its row checks that such a
    // number is printed as 1e+30 and not squeezed into an integer first.
    return {
        {"cannot read", cannotRead, "cannot read: No such file or directory",
         "не удалось прочитать файл: No such file or directory"},
        {"too large", settingsError(ErrorKind::TooLarge, {}, {}, 0, 64 * 1024),
         "larger than 64 KiB; no settings file is that large",
         "больше 64 КиБ: файл настроек не бывает таким большим"},
        {"cut short", settingsError(ErrorKind::CutShort), "cut short: UTF-16 text of an odd number of bytes",
         "файл обрезан: в тексте UTF-16 нечётное число байтов"},
        {"not JSON", notJson, "not valid JSON: unterminated object at offset 29",
         "не JSON: объект не закрыт, позиция 29"},
        {"no object", settingsError(ErrorKind::NotJsonObject), "the file must hold a JSON object",
         "в файле должен быть объект JSON"},
        {"field twice", settingsError(ErrorKind::FieldTwice, "lines[0].range"),
         "field \"lines[0].range\" is given more than once",
         "поле \"lines[0].range\" задано больше одного раза"},
        {"unknown field", settingsError(ErrorKind::UnknownField, "lines[1].gain"),
         "unknown field \"lines[1].gain\"", "неизвестное поле \"lines[1].gain\""},
        {"missing field", settingsError(ErrorKind::MissingField, "intervalMinutes"),
         "missing field \"intervalMinutes\"", "нет поля \"intervalMinutes\""},
        {"other format", settingsError(ErrorKind::WrongFormat, "format", "other-settings"),
         "\"format\" must be \"zorvik-settings\", not \"other-settings\"",
         "\"format\" = \"other-settings\", нужно \"zorvik-settings\""},
        {"other version", settingsError(ErrorKind::UnsupportedVersion, "version", 2, 1, 1),
         "\"version\" 2 is not supported; this program reads version 1",
         "\"version\" = 2 не поддерживается, программа читает версию 1"},
        {"a fraction", settingsError(ErrorKind::NotWholeNumber, "intervalMinutes", 2.5),
         "\"intervalMinutes\" must be a whole number, not 2.5",
         "\"intervalMinutes\" = 2.5, нужно целое число"},
        {"null for a number",
         settingsError(ErrorKind::NotWholeNumber, "lines[0].shortCircuit", QJsonValue::Null),
         "\"lines[0].shortCircuit\" must be a whole number, not null",
         "\"lines[0].shortCircuit\" = null, нужно целое число"},
        {"out of range", settingsError(ErrorKind::OutOfRange, "lines[0].range", 4097, 0, 4096),
         "\"lines[0].range\" is 4097, outside 0..4096", "\"lines[0].range\" = 4097, вне 0..4096"},
        {"a huge number", settingsError(ErrorKind::OutOfRange, "backup.held.intervalMinutes", 1e30, 0, 65535),
         "\"backup.held.intervalMinutes\" is 1e+30, outside 0..65535",
         "\"backup.held.intervalMinutes\" = 1e+30, вне 0..65535"},
        {"text for a flag", settingsError(ErrorKind::NotTrueOrFalse, "controlDisabled", "no"),
         "\"controlDisabled\" must be true or false, not \"no\"",
         "\"controlDisabled\" = \"no\", нужно true или false"},
        {"no object for a line", settingsError(ErrorKind::NotObject, "lines[2]", 17),
         "\"lines[2]\" must be an object, not 17", "\"lines[2]\" = 17, нужен объект"},
        {"an array for an object", settingsError(ErrorKind::NotObject, "backup", QJsonArray()),
         "\"backup\" must be an object, not an array", "\"backup\" = массив, нужен объект"},
        {"no value for an object", settingsError(ErrorKind::NotObject, "backup.held"),
         "\"backup.held\" must be an object, not nothing", "\"backup.held\" = ничего, нужен объект"},
        {"lines not an array", settingsError(ErrorKind::LinesNotArray, "lines", QJsonObject(), 4, 4),
         "\"lines\" must be an array of 4 line objects, not an object",
         "\"lines\" = объект, нужен массив из 4 объектов линий"},
        {"three lines", settingsError(ErrorKind::WrongEntryCount, "lines", QJsonArray{1, 2, 3}, 4, 4),
         "\"lines\" has 3 entries; it must have exactly 4, one per line",
         "в \"lines\" записей: 3, нужно ровно 4, по одной на линию"},
        {"calibration not a list", settingsError(ErrorKind::CalibrationNotList, "calibration", 5, 4, 4),
         "\"calibration\" must list 4 values, one per line",
         "\"calibration\" — нужен список из 4 значений, по одному на линию"},
        {"no backup", settingsError(ErrorKind::NotBackup, "backup.held"),
         "no \"backup.held\" (what the unit held before a write): not a backup",
         "нет \"backup.held\" (что было в блоке до записи): это не резервная копия"},
    };
}

// The counterpart of SettingsRow for recordings; it needs its own type because the finding goes to
// other formatter overloads or functions.
struct IssueRow {
    const char* name;
    RecordingIssue issue;
    const char* english;
    const char* russian;
};

// The rows go from the whole file through quoting, columns and status to notes and the clock. A
// reason has several rows where its text varies with the column, the kind of file or the note.
std::vector<IssueRow> issueRows() {
    NoteError notJson = noteError(NoteError::Kind::NotJson);
    // The Russian text for this parser code is "текст в кавычках не закрыт". The offset 5 appears
    // in neither sentence, unlike the offset of a settings file that is not JSON.
    notJson.json = {5, QJsonParseError::UnterminatedString};
    NoteError badSettings = noteError(NoteError::Kind::BadSettings, "settings");
    badSettings.settings = settingsError(ErrorKind::OutOfRange, "frequencyCode", 256, 0, 255);
    // Columns are given as an offset from the first of their group, which relies on the four
    // levels and the four calibrations each standing side by side: kLine1Column + 1 must read
    // "line2", and kCalibration1Column + 3 "calibration4". Moving or splitting a group breaks
    // these rows. OutOfRange prints the cell's text bare, as in "line2 is 5000", while the
    // findings about malformed cells put it in quotes.
    return {
        {"missing", fileIssue(Reason::NotRegular, "/x/missing.csv", FileKind::Missing),
         "cannot open /x/missing.csv: no such file", "нет такого файла"},
        {"folder", fileIssue(Reason::NotRegular, "/x", FileKind::Folder), "/x is a folder, not a file",
         "это папка, а не файл"},
        {"pipe", fileIssue(Reason::NotRegular, "/x/fifo.csv", FileKind::Pipe),
         "/x/fifo.csv is a pipe (FIFO), not a regular file", "это канал (FIFO), а не обычный файл"},
        {"socket", fileIssue(Reason::NotRegular, "/x/socket.csv", FileKind::Socket),
         "/x/socket.csv is a socket, not a regular file", "это сокет, а не обычный файл"},
        {"device", fileIssue(Reason::NotRegular, "/dev/zero", FileKind::Device),
         "/dev/zero is a device, not a regular file", "это устройство, а не обычный файл"},
        {"not opened", fileIssue(Reason::CannotOpen, "/x/locked.csv", FileKind::Regular, "Permission denied"),
         "cannot open /x/locked.csv: Permission denied", "Permission denied"},
        {"no recording", issue(Reason::NotRecording, 0),
         "not a test recording: its first line is not the recording header",
         "первая строка — не заголовок записи теста"},
        {"empty", issue(Reason::EmptyFile, 0), "the file is empty", "файл пуст"},
        {"cut short", issue(Reason::CutShort, 7), "line 7: the row is cut short (no line end), skipped",
         "строка 7: оборвана (нет конца строки), пропущена"},
        {"text after a quote", rowIssue(Reason::TextAfterQuote, kNoteColumn),
         "line 7: column 15: text after the closing quote",
         "строка 7: столбец 15: текст после закрывающей кавычки"},
        {"quote not closed, past the columns", rowIssue(Reason::QuoteNotClosed, 16),
         "line 7: column 17: a quoted field is not closed", "строка 7: столбец 17: кавычка не закрыта"},
        {"too few columns", columnCount(14), "line 7: 14 columns, not 15",
         "строка 7: столбцов: 14, нужно 15"},
        {"a fraction", rowIssue(Reason::NotWholeNumber, kLine1Column, "71.5"),
         "line 7: line1 \"71.5\" is not a whole number", "строка 7: линия1 = \"71.5\", не целое число"},
        {"no number", rowIssue(Reason::NotNumber, kSampleColumn, "x"), "line 7: sample \"x\" is not a number",
         "строка 7: номер точки = \"x\", не число"},
        {"a level out of range", rowIssue(Reason::OutOfRange, kLine1Column + 1, "5000", 4095),
         "line 7: line2 is 5000, outside 0..4095", "строка 7: линия2 = 5000, вне 0..4095"},
        {"a calibration out of range", rowIssue(Reason::OutOfRange, kCalibration1Column + 3, "65536", 65535),
         "line 7: calibration4 is 65536, outside 0..65535", "строка 7: калибровка4 = 65536, вне 0..65535"},
        {"a checksum out of range", rowIssue(Reason::OutOfRange, kComputedChecksumColumn, "300", 255),
         "line 7: computed_checksum is 300, outside 0..255",
         "строка 7: вычисленная контрольная сумма = 300, вне 0..255"},
        {"a checksum not a number", rowIssue(Reason::NotNumber, kReceivedChecksumColumn, "-"),
         "line 7: received_checksum \"-\" is not a number",
         "строка 7: принятая контрольная сумма = \"-\", не число"},
        {"a bad time", rowIssue(Reason::BadTime, kTimeColumn, "yesterday"),
         "line 7: time \"yesterday\" is not yyyy-MM-ddTHH:mm:ss.zzz±hh:mm",
         "строка 7: время = \"yesterday\", нужно yyyy-MM-ddTHH:mm:ss.zzz±hh:mm"},
        {"an unknown status", rowIssue(Reason::UnknownStatus, kStatusColumn, "fine"),
         "line 7: status \"fine\" is none of measured, over_limit, receive_error, checksum_error, port_lost",
         "строка 7: состояние = \"fine\", нужно одно из: measured, over_limit, receive_error, "
         "checksum_error, "
         "port_lost"},
        {"no list of lines", rowIssue(Reason::BadOverLimit, kOverLimitColumn, "2 1"),
         "line 7: over_limit \"2 1\" is not line numbers 1..4, ascending, joined by spaces",
         "строка 7: линии выше предела = \"2 1\", нужны номера линий 1..4 по возрастанию через пробел"},
        {"no line over the limit",
         statusIssue(Reason::NoLineOverLimit, kOverLimitColumn, TickStatus::OverLimit),
         "line 7: an over_limit row names no line over the limit",
         "строка 7: состояние «выше предела», но не названо ни одной линии"},
        {"lines over the limit when measured",
         statusIssue(Reason::OverLimitLines, kOverLimitColumn, TickStatus::Measured),
         "line 7: over_limit lines on a measured row",
         "строка 7: линии выше предела при состоянии «измерено»"},
        {"a level missing", statusIssue(Reason::LevelMissing, kLine1Column + 2, TickStatus::OverLimit),
         "line 7: line3 is empty; over_limit rows hold all four levels",
         "строка 7: линия3 пуста; при состоянии «выше предела» в строке все четыре уровня"},
        {"checksums after a receive error",
         statusIssue(Reason::Checksums, kComputedChecksumColumn, TickStatus::ReceiveError),
         "line 7: checksums on a receive_error row",
         "строка 7: контрольные суммы при состоянии «ошибка приёма»"},
        {"no facts", noteIssue(Reason::NoFacts, 2), "line 2: the first row's note holds no test facts",
         "строка 2: в примечании первой строки нет сведений о тесте"},
        {"facts not JSON", noteIssue(Reason::BadFacts, 2, notJson),
         "line 2: the note's test facts: not JSON: unterminated string",
         "строка 2: сведения о тесте в примечании: не JSON: текст в кавычках не закрыт"},
        {"facts not an object", noteIssue(Reason::BadFacts, 2, noteError(NoteError::Kind::NotJsonObject)),
         "line 2: the note's test facts: not a JSON object",
         "строка 2: сведения о тесте в примечании: не объект JSON"},
        {"facts without the port",
         noteIssue(Reason::BadFacts, 2, noteError(NoteError::Kind::NotText, "port")),
         "line 2: the note's test facts: \"port\" is missing or not text",
         "строка 2: сведения о тесте в примечании: \"port\" нет или это не текст"},
        {"facts with settings of no kind",
         noteIssue(Reason::BadFacts, 2, noteError(NoteError::Kind::NeitherObjectNorNull, "settings")),
         "line 2: the note's test facts: \"settings\" is missing or neither an object nor null",
         "строка 2: сведения о тесте в примечании: \"settings\" нет или это не объект и не null"},
        {"facts with bad settings", noteIssue(Reason::BadFacts, 2, badSettings),
         "line 2: the note's test facts: \"settings\": \"frequencyCode\" is 256, outside 0..255",
         "строка 2: сведения о тесте в примечании: \"settings\": \"frequencyCode\" = 256, вне 0..255"},
        {"a stray note", noteIssue(Reason::StrayNote, 9), "line 9: a note outside the first row, ignored",
         "строка 9: примечание не в первой строке, не учтено"},
        {"a return with settings before of no kind",
         noteIssue(Reason::BadReturn, 9, noteError(NoteError::Kind::NotObject, "settingsBefore")),
         "line 9: the note of the unit's return: \"settingsBefore\" is not an object",
         "строка 9: примечание о возвращении устройства: \"settingsBefore\" — не объект"},
        {"the clock back", clockBack(),
         "line 1002: the clock went back from 2026-12-14T13:23:15.000+01:00 (line 1001) to "
         "2026-12-14T12:23:20.000+01:00; the row is kept",
         "строка 1002: часы ушли назад: с 14.12.2026 13:23:15.000 +01:00 (строка 1001) на 14.12.2026 "
         "12:23:20.000 +01:00, строка сохранена"},
    };
}

// Scripts depend on these sentences, so a failure here means a change to what they read, not just
// a matter of style. EXPECT_EQ lets the loop go on after a mismatch, so one run reports each row
// that differs.
TEST(FindingTexts, ZorvikCliSaysEachFindingAsItAlwaysHas) {
    for (const SettingsRow& row : settingsRows()) {
        EXPECT_EQ(englishText(row.error), QString::fromUtf8(row.english)) << row.name;
    }
    // englishText() is overloaded for both types of finding. The expected text is decoded as UTF-8
    // even in English, because the time format in the bad time row contains the sign ±.
    for (const IssueRow& row : issueRows()) {
        EXPECT_EQ(englishText(row.issue), QString::fromUtf8(row.english)) << row.name;
    }
}

// Settings errors and recording issues have separate functions here, where the English side has
// one overloaded name. The rows are the same, so each finding is checked in both languages from a
// single entry.
TEST(FindingTexts, TheWindowsSayEachFindingInRussian) {
    for (const SettingsRow& row : settingsRows()) {
        EXPECT_EQ(settingsFileErrorText(row.error), QString::fromUtf8(row.russian)) << row.name;
    }
    for (const IssueRow& row : issueRows()) {
        EXPECT_EQ(recordingIssueText(row.issue), QString::fromUtf8(row.russian)) << row.name;
    }
}

// A kind of finding added later gets its words in both tables.
TEST(FindingTexts, EveryKindOfFindingHasItsRow) {
    // A set, because several rows share a kind and must count once.
    std::set<ErrorKind> errorKinds;
    for (const SettingsRow& row : settingsRows()) {
        errorKinds.insert(row.error.kind);
    }
    // Compares the distinct kinds with the number of the last enumerator. A kind inserted before
    // NotBackup raises that number, and the test fails until a row is added. There is no + 1, so
    // one value from 0 to NotBackup is left without a row. A kind appended after NotBackup has to
    // replace it here to be counted.
    EXPECT_EQ(errorKinds.size(), static_cast<std::size_t>(ErrorKind::NotBackup));
    std::set<Reason> reasons;
    std::set<NoteError::Kind> noteKinds;
    for (const IssueRow& row : issueRows()) {
        reasons.insert(row.issue.reason);
        // Rows that set no note insert the default kind of NoteError, so that kind counts as
        // covered without a row of its own.
        noteKinds.insert(row.issue.note.kind);
    }
    // Here the + 1 makes the value 0 count too, so each reason from the first to ClockBack needs a
    // row. As above, the enumerator named must stay the last one.
    EXPECT_EQ(reasons.size(), static_cast<std::size_t>(Reason::ClockBack) + 1);
    // The note kinds start at 0 as well, and the total is reached with the default kind collected
    // from rows without a note.
    EXPECT_EQ(noteKinds.size(), static_cast<std::size_t>(NoteError::Kind::BadSettings) + 1);
}

}  // namespace
