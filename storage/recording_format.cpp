/*
 * Converts ticks and test facts to the text of a recording, and times, status names and notes
 * back. formatRow lays out one CSV row from a tick, a UTC offset and an optional JSON note; the
 * single-row functions and writeRecording differ in where they get the offset and the note. Times
 * go through calendar arithmetic on whole days since 1970, and QDateTime is asked only for the
 * local offset. Notes are built as JSON objects and parsed back through shared helpers that report
 * the first problem in a NoteError.
 */
#include "recording_format.h"

#include <cstring>

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zorvik {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// The sample's 29 characters without the terminating null. A time without a fraction has 25, one
// with microseconds 32.
constexpr std::size_t kTimeTextSize = sizeof("2026-12-14T12:00:05.123+01:00") - 1;
constexpr std::size_t kOffsetTextSize = sizeof("+01:00") - 1;

struct StatusName {
    TickStatus status;
    const char* name;
};
// One table serves both directions, so a status is written and read under the same name. After a
// rename, tickStatusNamed no longer knows the old spelling in recordings made before.
constexpr StatusName kStatusNames[] = {
    {TickStatus::Measured, "measured"},          {TickStatus::OverLimit, "over_limit"},
    {TickStatus::ReceiveError, "receive_error"}, {TickStatus::ChecksumError, "checksum_error"},
    {TickStatus::PortLost, "port_lost"},
};

const QString kPortKey = QStringLiteral("port");
const QString kProgramVersionKey = QStringLiteral("programVersion");
const QString kSettingsKey = QStringLiteral("settings");
const QString kSettingsBeforeKey = QStringLiteral("settingsBefore");

// Goes through the settings file's own text, so that the note nests the same JSON and settingsAt
// can hand it back to parseSettingsFile.
QJsonObject settingsObject(const SettingsFile& settings) {
    return QJsonDocument::fromJson(serializeSettingsFile(settings)).object();
}

QJsonObject factsObject(const TestFacts& facts) {
    QJsonObject object{{kPortKey, facts.port}, {kProgramVersionKey, facts.programVersion}};
    // Unknown settings are written as an explicit null: factsIn refuses a note where the key is
    // absent.
    object.insert(kSettingsKey, facts.settings ? QJsonValue(settingsObject(*facts.settings))
                                               : QJsonValue(QJsonValue::Null));
    return object;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back (H. Hinnant's
// algorithms): exact for any year, with no time zone database involved.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // The year is counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years, which keeps yearOfEra within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Day 0 is 1 March: 14 December gives (153 * 9 + 2) / 5 + 14 - 1 = 288.
    const unsigned dayOfYear = (153 * static_cast<unsigned>(month > 2 ? month - 3 : month + 9) + 2) / 5 +
                               static_cast<unsigned>(day) - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, 4 * 146097 + 135080, so the
    // epoch comes out as day 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far before dividing. Day 1460, the leap day that ends the
    // first four years, gives (1460 - 1) / 365 = 3, where a plain division would give 4.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February move on to the calendar year that the count from March held back.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// Instants the four-digit year holds whatever the offset: 0001-01-01 up to 9999-01-01, UTC.
const std::int64_t kEarliestTimeMs = daysFromCivil(1, 1, 1) * kMsPerDay;
const std::int64_t kLatestTimeMs = daysFromCivil(9999, 1, 1) * kMsPerDay;

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; parseRecordingTime tests it earlier in the
// same condition.
int daysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The number written with exactly `count` digits at `text`; -1 when any of them is not a digit.
int digits(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // The unsigned subtraction turns characters below '0' into large values, so one comparison
        // catches both sides.
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) {
            return -1;
        }
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

void appendPadded(std::string& out, std::int64_t value, int width) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // A value longer than `width` is written whole: the clamp keeps a negative difference from
    // becoming a huge count. 5 at width 3 gives 005.
    out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - buffer))), '0');
    out.append(buffer, end);
}

void appendNumber(std::string& out, std::int64_t value) {
    appendPadded(out, value, 0);
}

// Puts a comma before each word, so the caller adds none in front of the group.
void appendWords(std::string& out, const LineWords& words) {
    for (const std::uint16_t word : words) {
        out += ',';
        appendNumber(out, word);
    }
}

// A CSV field in double quotes, its quotes doubled.
void appendQuoted(std::string& out, const QByteArray& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// Rounds down where C++ division rounds toward zero: -1 ms falls in day -1, as (-1 - 86399999) /
// 86400000 = -1. The divisor must be positive.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    return (value >= 0 ? value : value - (divisor - 1)) / divisor;
}

int localOffsetSeconds(std::int64_t timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).offsetFromUtc();
}

// The local clock's offset, looked up once per quarter hour: asking the C library costs a system call
// each time, and the zones in use change their offset only on a quarter hour of UTC.
class LocalOffsets {
public:
    // Only the last quarter hour is kept, so the saving comes from ticks in time order; a jump in
    // time costs one lookup.
    int at(std::int64_t timeMs) {
        const std::int64_t quarter = floorDivide(timeMs, kQuarterHourMs);
        if (quarter != m_quarter) {
            m_quarter = quarter;
            m_offsetSeconds = localOffsetSeconds(timeMs);
        }
        return m_offsetSeconds;
    }

private:
    static constexpr std::int64_t kQuarterHourMs = 15 * 60'000;
    // No time can fall in this quarter, so the first call looks the offset up.
    std::int64_t m_quarter = INT64_MIN;
    int m_offsetSeconds = 0;
};

// Cells without a value keep their commas, so that the columns after them stay in place whatever
// the status. The offset changes only how the time is shown, not the instant.
std::string formatRow(const RecordedTick& tick, int offsetSeconds, const QByteArray& note) {
    std::string row = formatRecordingTime(tick.timeMs, offsetSeconds);
    row += ',';
    appendNumber(row, tick.sample);
    row += ',';
    row += tickStatusName(tick.status);
    if (holdsLevels(tick.status)) {
        appendWords(row, tick.levels);
    } else {
        // One comma per line stands in for the words, which keeps the calibration in its own
        // columns.
        row.append(kLineCount, ',');
    }
    appendWords(row, tick.calibration);
    row += ',';
    if (tick.status == TickStatus::OverLimit) {
        for (int line = 0; line < kLineCount; ++line) {
            if (tick.overLimitMask & (1U << line)) {
                // The lines share one cell, separated by spaces: a mask of binary 101 gives "1 3".
                // Before the first number the row still ends in the cell's comma, so no space is
                // added.
                row += row.back() == ',' ? "" : " ";
                appendNumber(row, line + 1);
            }
        }
    }
    row += ',';
    if (tick.status == TickStatus::ChecksumError) {
        appendNumber(row, tick.computedChecksum);
        row += ',';
        appendNumber(row, tick.receivedChecksum);
    } else {
        row += ',';
    }
    row += ',';
    if (!note.isEmpty()) {
        appendQuoted(row, note);
    }
    row += '\n';
    return row;
}

}  // namespace

// Skips `column` commas, counting from 0, and returns a view into the header itself. Past the last
// column find() gives npos, and npos + 1 wraps to 0, so the last name is returned again.
std::string_view recordingColumnName(int column) {
    std::string_view rest = kRecordingHeader;
    for (int i = 0; i < column; ++i) {
        rest.remove_prefix(rest.find(',') + 1);
    }
    return rest.substr(0, rest.find(','));
}

// A value outside the table gives an empty name.
const char* tickStatusName(TickStatus status) {
    for (const StatusName& known : kStatusNames) {
        if (known.status == status) {
            return known.name;
        }
    }
    return "";
}

std::optional<TickStatus> tickStatusNamed(std::string_view name) {
    for (const StatusName& known : kStatusNames) {
        if (name == known.name) {
            return known.status;
        }
    }
    return std::nullopt;
}

std::string tickStatusNames() {
    std::string names;
    for (const StatusName& known : kStatusNames) {
        names += names.empty() ? "" : ", ";
        names += known.name;
    }
    return names;
}

namespace {

// The unit's words; a backup's record is no part of what the unit holds.
bool sameSettings(const std::optional<SettingsFile>& a, const std::optional<SettingsFile>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->settings == b->settings && a->calibration == b->calibration));
}

}  // namespace

bool TestFacts::operator==(const TestFacts& other) const {
    return port == other.port && programVersion == other.programVersion &&
           sameSettings(settings, other.settings);
}

bool UnitReturn::operator==(const UnitReturn& other) const {
    return facts == other.facts && sameSettings(settingsBefore, other.settingsBefore);
}

// The older settings are kept only when they were known at the start and differ from what the unit
// holds now. Unknown ones leave settingsBefore empty, just as equal ones do.
UnitReturn unitReturn(const QString& port, const SettingsReply& held,
                      const std::optional<SettingsReply>& before) {
    UnitReturn back;
    back.facts = factsOfTest(port, held);
    const TestFacts atStart = factsOfTest(port, before);
    if (atStart.settings && !sameSettings(atStart.settings, back.facts.settings)) {
        back.settingsBefore = atStart.settings;
    }
    return back;
}

TestFacts factsOfTest(const QString& port, const std::optional<SettingsReply>& held) {
    TestFacts facts;
    facts.port = port;
    facts.programVersion = QCoreApplication::applicationVersion();
    if (held) {
        facts.settings = SettingsFile{held->settings, held->calibration, std::nullopt};
    }
    return facts;
}

std::string formatRecordingTime(std::int64_t timeMs, int offsetSeconds) {
    // The text holds whole minutes only. An offset with seconds, such as 1172 s, is replaced by
    // UTC, so that the written time still names the same instant.
    if (offsetSeconds % 60 != 0) {
        offsetSeconds = 0;
    }
    const std::int64_t local = timeMs + std::int64_t{offsetSeconds} * 1000;
    // Rounding the day down keeps msOfDay from going negative: -1 ms at offset 0 gives day -1 and
    // 86399999, written 1969-12-31T23:59:59.999+00:00.
    const std::int64_t days = floorDivide(local, kMsPerDay);
    const std::int64_t msOfDay = local - days * kMsPerDay;
    const CivilDate date = civilFromDays(days);
    // Taken without its sign, which is written once in front: -5400 s gives 90, written -01:30.
    const int offsetMinutes = std::abs(offsetSeconds) / 60;

    std::string text;
    text.reserve(kTimeTextSize);
    appendPadded(text, date.year, 4);
    text += '-';
    appendPadded(text, date.month, 2);
    text += '-';
    appendPadded(text, date.day, 2);
    text += 'T';
    appendPadded(text, msOfDay / 3'600'000, 2);
    text += ':';
    appendPadded(text, msOfDay / 60'000 % 60, 2);
    text += ':';
    appendPadded(text, msOfDay / 1000 % 60, 2);
    text += '.';
    appendPadded(text, msOfDay % 1000, 3);
    text += offsetSeconds < 0 ? '-' : '+';
    appendPadded(text, offsetMinutes / 60, 2);
    text += ':';
    appendPadded(text, offsetMinutes % 60, 2);
    return text;
}

std::string formatLocalRecordingTime(std::int64_t timeMs) {
    return formatRecordingTime(timeMs, localOffsetSeconds(timeMs));
}

// Checks the layout, turns the date and offset into the instant that day began, then adds the time
// of day. `lastDay` carries the day's start between calls, so that rows with the same date and
// offset skip the calendar work; null does without. `utcOffsetMinutes` may be null too and is set
// only on success.
std::optional<std::int64_t> parseRecordingTime(const char* t, std::size_t size, int* utcOffsetMinutes,
                                               RecordingDay* lastDay) {
    // The fraction's length follows from the size: none, milliseconds, or microseconds.
    std::size_t fractionDigits = 0;
    // Settled first, because a known length puts the fixed positions read below inside the text,
    // which need not end in a null.
    switch (size) {
        case kTimeTextSize:
            fractionDigits = 3;
            break;
        case kTimeTextSize + 3:
            fractionDigits = 6;
            break;
        case kTimeTextSize - 4:
            break;
        default:
            return std::nullopt;
    }
    // Found from the end, since its place depends on the fraction: position 23 in a text of 29
    // characters, 19 in one of 25.
    const char* const o = t + size - kOffsetTextSize;
    if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':' ||
        (fractionDigits > 0 && t[19] != '.') || (o[0] != '+' && o[0] != '-') || o[3] != ':') {
        return std::nullopt;
    }
    RecordingDay thisDayOnly;
    RecordingDay& day = lastDay ? *lastDay : thisDayOnly;
    if (!day.known || std::memcmp(t, day.date, sizeof day.date) != 0 ||
        std::memcmp(o, day.offset, sizeof day.offset) != 0) {
        const int year = digits(t, 4);
        const int month = digits(t + 5, 2);
        const int dayOfMonth = digits(t + 8, 2);
        const int offsetHours = digits(o + 1, 2);
        const int offsetMinutes = digits(o + 4, 2);
        if (year < 0 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month) ||
            offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // Stored only after the checks have passed, so a refused date leaves the remembered day
        // intact.
        std::memcpy(day.date, t, sizeof day.date);
        std::memcpy(day.offset, o, sizeof day.offset);
        // The sign is read from its character because an hour of 00 cannot carry it: -00:30 gives
        // -30.
        day.offsetMinutes = (o[0] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
        // Local midnight as a UTC instant: 1970-01-02 at +01:00 starts at 86400000 - 3600000 =
        // 82800000 ms.
        day.startMs = daysFromCivil(year, month, dayOfMonth) * kMsPerDay - day.offsetMinutes * 60'000LL;
        day.known = true;
    }
    const int hour = digits(t + 11, 2);
    const int minute = digits(t + 14, 2);
    const int second = digits(t + 17, 2);
    // Microseconds come from a program that read the file and wrote it back, and the last three digits
    // are then 0. Any others are dropped, not rounded: the time stays within its millisecond, and a
    // rounding never carries it into the next second, or the next day.
    const int ms = fractionDigits == 0 ? 0 : digits(t + 20, 3);
    // Read although dropped, so that anything but digits there still refuses the text.
    const int belowMs = fractionDigits == 6 ? digits(t + 23, 3) : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 ||
        belowMs < 0) {
        return std::nullopt;
    }
    const std::int64_t timeMs = day.startMs + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
    // Compared in UTC, so the offset counts: 0001-01-01T00:00:00+01:00 lies an hour before the
    // earliest instant and is refused.
    if (timeMs < kEarliestTimeMs || timeMs >= kLatestTimeMs) {
        return std::nullopt;
    }
    if (utcOffsetMinutes) {
        *utcOffsetMinutes = day.offsetMinutes;
    }
    return timeMs;
}

// With `facts` null the note cell stays empty.
std::string formatRecordingRow(const RecordedTick& tick, const TestFacts* facts) {
    return formatRow(tick, localOffsetSeconds(tick.timeMs), facts ? factsNote(*facts) : QByteArray());
}

std::string formatRecordingRow(const RecordedTick& tick, const UnitReturn& back) {
    return formatRow(tick, localOffsetSeconds(tick.timeMs), returnNote(back));
}

// The facts travel in the first row's note rather than in a file beside the recording or in lines
// before the header: one file per test, and the CSV stays one header plus one row per tick, which
// csv.DictReader and json.loads(row["note"]) read as they are.
QByteArray factsNote(const TestFacts& facts) {
    // The compact form has no line breaks, so the note never splits its row.
    return QJsonDocument(factsObject(facts)).toJson(QJsonDocument::Compact);
}

QByteArray returnNote(const UnitReturn& back) {
    QJsonObject note = factsObject(back.facts);
    if (back.settingsBefore) {
        note.insert(kSettingsBeforeKey, settingsObject(*back.settingsBefore));
    }
    return QJsonDocument(note).toJson(QJsonDocument::Compact);
}

namespace {

NoteError keyError(NoteError::Kind kind, const QString& key) {
    NoteError error;
    error.kind = kind;
    error.key = key;
    return error;
}

// The note's JSON object; none, with the reason in `error`, for anything else.
std::optional<QJsonObject> noteObject(const QByteArray& note, NoteError& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(note, &parseError);
    // A failed parse gives a null document and an array gives one that is no object; both stop
    // here, and the parse error tells them apart.
    if (!document.isObject()) {
        error.kind = parseError.error != QJsonParseError::NoError ? NoteError::Kind::NotJson
                                                                  : NoteError::Kind::NotJsonObject;
        error.json = parseError;
        return std::nullopt;
    }
    return document.object();
}

// The settings file held under `key`, the unit's words as they were; false, with the reason in `error`,
// when it is no settings file.
bool settingsAt(const QJsonObject& object, const QString& key, std::optional<SettingsFile>& settings,
                NoteError& error) {
    // The nested object becomes text again so that notes and settings files share one parser.
    // toObject() makes an empty object of anything else, so callers test the type first and report
    // it as its own error.
    SettingsFileParse file = parseSettingsFile(
        QJsonDocument(object.value(key).toObject()).toJson(QJsonDocument::Compact), SettingsLimits::Unit);
    if (!file.file) {
        error = keyError(NoteError::Kind::BadSettings, key);
        error.settings = file.error;
        return false;
    }
    settings = std::move(file.file);
    return true;
}

std::optional<TestFacts> factsIn(const QJsonObject& object, NoteError& error) {
    for (const QString& key : {kPortKey, kProgramVersionKey}) {
        // A missing key reads as undefined and is refused here like a value of another type.
        if (!object.value(key).isString()) {
            error = keyError(NoteError::Kind::NotText, key);
            return std::nullopt;
        }
    }
    TestFacts facts;
    facts.port = object.value(kPortKey).toString();
    facts.programVersion = object.value(kProgramVersionKey).toString();
    const QJsonValue settings = object.value(kSettingsKey);
    if (settings.isObject()) {
        if (!settingsAt(object, kSettingsKey, facts.settings, error)) {
            return std::nullopt;
        }
    } else if (!settings.isNull()) {
        error = keyError(NoteError::Kind::NeitherObjectNorNull, kSettingsKey);
        return std::nullopt;
    }
    return facts;
}

}  // namespace

// `facts` stays empty when a step fails. Keys other than the three expected are ignored, so a
// return note is accepted too, without its settingsBefore.
FactsParse parseFactsNote(const QByteArray& note) {
    FactsParse parse;
    if (const std::optional<QJsonObject> object = noteObject(note, parse.error)) {
        parse.facts = factsIn(*object, parse.error);
    }
    return parse;
}

// `back` is filled only once every part has been read; each earlier return leaves it empty, with
// the reason in `error`.
ReturnParse parseReturnNote(const QByteArray& note) {
    ReturnParse parse;
    const std::optional<QJsonObject> object = noteObject(note, parse.error);
    if (!object) {
        return parse;
    }
    std::optional<TestFacts> facts = factsIn(*object, parse.error);
    if (!facts) {
        return parse;
    }
    UnitReturn back;
    back.facts = *std::move(facts);
    // Written only when the unit came back holding other settings.
    if (object->contains(kSettingsBeforeKey)) {
        if (!object->value(kSettingsBeforeKey).isObject()) {
            parse.error = keyError(NoteError::Kind::NotObject, kSettingsBeforeKey);
            return parse;
        }
        if (!settingsAt(*object, kSettingsBeforeKey, back.settingsBefore, parse.error)) {
            return parse;
        }
    }
    parse.back = std::move(back);
    return parse;
}

// The facts go out with the first tick, so an empty `ticks` writes the header alone. A failed
// write ends the export and leaves the blocks already sent in `out`.
bool writeRecording(QIODevice& out, const TestFacts& facts, const std::vector<RecordedTick>& ticks) {
    // Rows go out in blocks: one device write per row would dominate a long history's export.
    constexpr std::size_t kBlockSize = 1 << 20;
    std::string block = std::string(kRecordingHeader) + '\n';
    LocalOffsets offsets;
    const auto writeBlock = [&out, &block] {
        // A short count is a failure as well, not only -1.
        const bool written =
            out.write(block.data(), static_cast<qint64>(block.size())) == static_cast<qint64>(block.size());
        block.clear();
        return written;
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        block += formatRow(ticks[i], offsets.at(ticks[i].timeMs), i == 0 ? factsNote(facts) : QByteArray());
        // Tested after the row is added, so a block holds whole rows and may run a little over its
        // size.
        if (block.size() >= kBlockSize && !writeBlock()) {
            return false;
        }
    }
    // Sends what is left since the last full block.
    return writeBlock();
}

}  // namespace zorvik
