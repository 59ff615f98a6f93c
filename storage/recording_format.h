#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"
#include "settings_file.h"

class QIODevice;

// A test recording: one CSV file per continuous test, a header row, then one row per tick. It opens
// as it is in a spreadsheet and in Python's csv module: UTF-8 without BOM, "\n" line ends, and every
// row on one line.
namespace zorvik {

struct Measurement;

inline constexpr char kRecordingHeader[] =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note";
constexpr int kRecordingColumns = 15;
// A measured line's level; a calibration value, and the level of a line over the limit, is whatever word
// the unit sent.
constexpr int kMaxRecordedLevel = 4096;

// How a tick ended.
enum class TickStatus : std::uint8_t {
    Measured,       // a whole frame, checksum matched
    OverLimit,      // measured, but some lines above kMaxPlausibleLevel
    ReceiveError,   // no whole frame: no levels
    ChecksumError,  // a whole frame whose checksum did not match: no levels
};

// The status column's word: "measured", "over_limit", "receive_error", "checksum_error".
const char* tickStatusName(TickStatus status);

// Whether a tick of this status holds the unit's levels; a failed tick has none, its cells are empty.
constexpr bool holdsLevels(TickStatus status) {
    return status == TickStatus::Measured || status == TickStatus::OverLimit;
}

// One tick, small enough that a review window can hold weeks of them.
struct RecordedTick {
    // Milliseconds since 1970-01-01 UTC; the file shows the local time with its offset.
    std::int64_t timeMs = 0;
    std::int32_t sample = 0;
    TickStatus status = TickStatus::Measured;
    // OverLimit: bit n set when line n + 1 was over the limit.
    std::uint8_t overLimitMask = 0;
    // ChecksumError: the sum over the frame and the sum the unit sent.
    std::uint8_t computedChecksum = 0;
    std::uint8_t receivedChecksum = 0;
    // The words the unit sent, a line over the limit's too; all 0 where the status holds no levels.
    LineWords levels{};
    LineWords calibration{};
    // Read from a recording: the UTC offset its time was written with, in minutes east. A writer shows
    // the local zone's offset at that instant.
    std::int16_t utcOffsetMinutes = 0;

    // The same instant and outcome, whatever offset the time was shown with.
    bool operator==(const RecordedTick& other) const;
};
// A review window keeps ticks in a compact form of its own; readers and exports handle them one by one.
static_assert(sizeof(RecordedTick) <= 40, "ticks are handled by the million");

// What the unit reported in `measurement`; the time, the sample and the calibration are the caller's.
RecordedTick tickFor(const Measurement& measurement);

// The test's facts, kept in the first row's note.
struct TestFacts {
    QString port;
    QString programVersion;
    // The settings read before the test, the unit's words as they were; none when the test started
    // without reading them.
    std::optional<SettingsFile> settings;

    bool operator==(const TestFacts& other) const;
};

// The facts of a test this program runs on `port`, with the settings the unit reported before it, if any.
TestFacts factsOfTest(const QString& port, const std::optional<SettingsReply>& held);

// "2026-12-14T12:00:05.123+01:00": the instant `timeMs` as seen `offsetSeconds` east of UTC. An offset
// that is not whole minutes cannot be written as ±hh:mm, so UTC is shown instead.
std::string formatRecordingTime(std::int64_t timeMs, int offsetSeconds);
// The same as the local clock shows it at that instant.
std::string formatLocalRecordingTime(std::int64_t timeMs);
// "yyyy-MM-ddTHH:mm:ss.zzz±hh:mm" back to milliseconds since the epoch, and the offset in minutes east of
// UTC into `utcOffsetMinutes` when given; nothing for any other text or an impossible date. Also the forms
// pandas writes it back in: a space for the "T", six fraction digits or none
// ("2026-12-14 12:00:05.123000+03:00", "2026-12-14 12:00:05+03:00").
std::optional<std::int64_t> parseRecordingTime(const char* text, std::size_t size,
                                               int* utcOffsetMinutes = nullptr);

// The row's line, "\n" included; `facts` go into the note (for the first row only).
std::string formatRecordingRow(const RecordedTick& tick, const TestFacts* facts = nullptr);

// The note's JSON object, compact: {"port":…,"programVersion":…,"settings":{…}|null}.
QByteArray factsNote(const TestFacts& facts);
struct FactsParse {
    std::optional<TestFacts> facts;
    // Why there are none; empty when there are.
    QString error;
};
FactsParse parseFactsNote(const QByteArray& note);

// Header and every row, as a test writes them: for exporting a chart's history. False when the device
// refused the bytes.
bool writeRecording(QIODevice& out, const TestFacts& facts, const std::vector<RecordedTick>& ticks);

}  // namespace zorvik
