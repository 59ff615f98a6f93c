#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"
#include "recorded_tick.h"
#include "settings_file.h"

class QIODevice;

// A test recording: one CSV file per continuous test, a header row, then one row per tick. It opens
// as it is in a spreadsheet and in Python's csv module: UTF-8 without BOM, "\n" line ends, and every
// row on one line.
namespace zorvik {

inline constexpr char kRecordingHeader[] =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note";
constexpr int kRecordingColumns = 15;

// The columns, in the order of the header.
enum RecordingColumn : int {
    kTimeColumn,
    kSampleColumn,
    kStatusColumn,
    kLine1Column,
    kCalibration1Column = kLine1Column + kLineCount,
    kOverLimitColumn = kCalibration1Column + kLineCount,
    kComputedChecksumColumn,
    kReceivedChecksumColumn,
    kNoteColumn,
};
static_assert(kNoteColumn + 1 == kRecordingColumns);

// The column's name in the header: "line2".
std::string_view recordingColumnName(int column);

// The status column's word for `status`: "over_limit".
const char* tickStatusName(TickStatus status);
// The status a status column's word names; none for any other text.
std::optional<TickStatus> tickStatusNamed(std::string_view name);
// Every status column's word, in the order of TickStatus, joined by ", ".
std::string tickStatusNames();

// The test's facts, kept in the first row's note.
struct TestFacts {
    QString port;
    QString programVersion;
    // The settings read before the test, the unit's words as they were; none when the test started
    // without reading them.
    std::optional<SettingsFile> settings;

    bool operator==(const TestFacts& other) const;
};

// The unit back on a port after its port was lost during the test: the facts as they are at the return (the
// port that answered, the settings it reported then), and the settings read before the test when the unit
// came back holding others.
struct UnitReturn {
    TestFacts facts;
    std::optional<SettingsFile> settingsBefore;

    bool operator==(const UnitReturn& other) const;
};

// The facts of a test this program runs on `port`, with the settings the unit reported before it, if any.
TestFacts factsOfTest(const QString& port, const std::optional<SettingsReply>& held);
// The unit back on `port` holding `held`; `before`, the settings read before the test, is kept only when it
// differs (settings or calibration).
UnitReturn unitReturn(const QString& port, const SettingsReply& held,
                      const std::optional<SettingsReply>& before);

// "2026-12-14T12:00:05.123+01:00": the instant `timeMs` as seen `offsetSeconds` east of UTC. An offset
// that is not whole minutes cannot be written as ±hh:mm, so UTC is shown instead.
std::string formatRecordingTime(std::int64_t timeMs, int offsetSeconds);
// The same as the local clock shows it at that instant.
std::string formatLocalRecordingTime(std::int64_t timeMs);
// "yyyy-MM-ddTHH:mm:ss.zzz±hh:mm" back to milliseconds since the epoch, and the offset in minutes east of
// UTC into `utcOffsetMinutes` when given; nothing for any other text or an impossible date. Also the forms
// pandas writes it back in: a space for the "T", six fraction digits or none
// ("2026-12-14 12:00:05.123000+03:00", "2026-12-14 12:00:05+03:00").
// With `lastDay`, rows of the same day and offset as the time parsed before skip the calendar: a
// recording's rows share them for thousands of rows.
struct RecordingDay {
    char date[10] = {};        // "yyyy-MM-dd"
    char offset[6] = {};       // "±hh:mm"
    std::int64_t startMs = 0;  // the day's midnight at that offset
    int offsetMinutes = 0;
    bool known = false;
};
std::optional<std::int64_t> parseRecordingTime(const char* text, std::size_t size,
                                               int* utcOffsetMinutes = nullptr,
                                               RecordingDay* lastDay = nullptr);

// The row's line, "\n" included; `facts` go into the note (for the first row only).
std::string formatRecordingRow(const RecordedTick& tick, const TestFacts* facts = nullptr);
// The first row after the unit came back, with the return in its note.
std::string formatRecordingRow(const RecordedTick& tick, const UnitReturn& back);

// The note's JSON object, compact: {"port":…,"programVersion":…,"settings":{…}|null}.
QByteArray factsNote(const TestFacts& facts);

// Why a note holds no test facts, or no return of the unit: what was wrong and at which of its keys.
struct NoteError {
    enum class Kind {
        None,
        NotJson,               // `json` says what is wrong and where
        NotJsonObject,         // the note is JSON, but no object
        NotText,               // `key` is missing or no text
        NeitherObjectNorNull,  // `key` is missing, or neither an object nor null
        NotObject,             // `key` is no object
        BadSettings,           // `key` holds no settings file: `settings` says why
    };
    Kind kind = Kind::None;
    QString key;
    QJsonParseError json{};
    SettingsFileError settings;

    explicit operator bool() const { return kind != Kind::None; }
};

struct FactsParse {
    std::optional<TestFacts> facts;
    // Why there are none; none when there are.
    NoteError error;
};
FactsParse parseFactsNote(const QByteArray& note);

// A return row's note: the facts' keys, and "settingsBefore" when the settings changed.
QByteArray returnNote(const UnitReturn& back);
struct ReturnParse {
    std::optional<UnitReturn> back;
    // Why there is none; none when there is.
    NoteError error;
};
ReturnParse parseReturnNote(const QByteArray& note);

// Header and every row, as a test writes them: for exporting a chart's history. False when the device
// refused the bytes.
bool writeRecording(QIODevice& out, const TestFacts& facts, const std::vector<RecordedTick>& ticks);

}  // namespace zorvik
