/*
 * Feeds small recordings, written as CSV text, through readRecording and addTick and compares the
 * figures gathered for each line with values worked out by hand. statsOf gathers the figures in
 * one pass, while ticksOf and sum keep the ticks so that a recording can be summed in slices and
 * the slices joined with LineStats::add. Two tests call lineOutcome and LineStats::add directly,
 * without any CSV. Ticks have to be added in file order, because the first and last times follow
 * that order and not the clock.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QBuffer>
#include <optional>
#include <string>
#include <vector>

#include "english_issues.h"
#include "recording_reader.h"
#include "recording_stats.h"

using namespace zorvik;

namespace {

// Fifteen columns, so a row needs fourteen commas; a measured row without a note therefore ends in
// four commas after calibration4.
const std::string kHeader =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note\n";
// A JSON object as one quoted CSV field: its own quotes are doubled, and the outer pair keeps its
// commas from splitting the row.
const std::string kNote = R"("{""port"":""COM3"",""programVersion"":""1.0.0"",""settings"":null}")";
constexpr std::int64_t kNoonMs = 1'797'246'000'000;  // 2026-12-14T12:00:00.000+01:00

// The QBuffer only points at `bytes`, so the array has to live until reading is over; both stay
// local to this call.
RecordingStats statsOf(const std::string& rows) {
    QByteArray bytes = QByteArray::fromStdString(kHeader + rows);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordingStats stats;
    const RecordingSummary summary =
        readRecording(buffer, [&stats](const RecordedTick& tick) { addTick(stats, tick); });
    // A clock that went back costs no row, so that issue is allowed. Another kind would mean a row
    // was mistyped here, and the counts below would be wrong for that reason.
    for (const RecordingIssue& issue : summary.issues) {
        EXPECT_EQ(issue.kind(), RecordingIssue::Kind::ClockBack) << englishText(issue).toStdString();
    }
    return stats;
}

// What a line's summary should say; min, mean and max none when nothing was measured.
struct Expected {
    // The cases fill this struct by position, so the order of the fields must stay as it is or the
    // numbers land in the wrong figures.
    std::int64_t ticks = 0;
    std::int64_t measured = 0;
    std::int64_t overLimit = 0;
    std::int64_t receiveErrors = 0;
    std::int64_t checksumErrors = 0;
    std::optional<int> min;
    std::optional<double> mean;
    std::optional<int> max;
    // Set as soon as the line has a tick, measured or not; none only for a recording without rows.
    std::optional<std::int64_t> firstMs;
    std::optional<std::int64_t> lastMs;
};

struct Case {
    const char* name;
    std::string rows;
    std::array<Expected, kLineCount> lines;
};

void expectLine(const LineStats& stats, const Expected& expected, const std::string& where) {
    EXPECT_EQ(stats.ticks, expected.ticks) << where;
    EXPECT_EQ(stats.measured, expected.measured) << where;
    EXPECT_EQ(stats.overLimit, expected.overLimit) << where;
    EXPECT_EQ(stats.receiveErrors, expected.receiveErrors) << where;
    EXPECT_EQ(stats.checksumErrors, expected.checksumErrors) << where;
    EXPECT_EQ(stats.minLevel, expected.min) << where;
    // Compared exactly, with no tolerance: 4195.0 / 3 is a single division of the whole sum 100 +
    // 0 + 4095.
    EXPECT_EQ(stats.meanLevel(), expected.mean) << where;
    EXPECT_EQ(stats.maxLevel, expected.max) << where;
    // Drops the UTC offset, which has a test of its own, and keeps "no time" apart from time zero.
    const auto ms = [](const std::optional<RecordedTime>& time) {
        return time ? std::optional<std::int64_t>(time->ms) : std::nullopt;
    };
    EXPECT_EQ(ms(stats.first), expected.firstMs) << where;
    EXPECT_EQ(ms(stats.last), expected.lastMs) << where;
}

TEST(RecordingStats, CountsEachLinesTicksByHowTheyEndedAndItsMeasuredLevels) {
    const std::string first =
        "2026-12-14T12:00:00.000+01:00,1,measured,100,200,300,400,1,2,3,4,,,," + kNote + "\n";
    const std::vector<Case> cases{
        {"an empty recording", "", {}},
        {"one tick",
         first,
         {Expected{1, 1, 0, 0, 0, 100, 100.0, 100, kNoonMs, kNoonMs},
          Expected{1, 1, 0, 0, 0, 200, 200.0, 200, kNoonMs, kNoonMs},
          Expected{1, 1, 0, 0, 0, 300, 300.0, 300, kNoonMs, kNoonMs},
          Expected{1, 1, 0, 0, 0, 400, 400.0, 400, kNoonMs, kNoonMs}}},
        {"measured ticks",
         first + "2026-12-14T12:00:05.000+01:00,2,measured,0,4095,301,400,1,2,3,4,,,,\n" +
             "2026-12-14T12:00:10.000+01:00,3,measured,4095,0,302,400,1,2,3,4,,,,\n",
         {Expected{3, 3, 0, 0, 0, 0, 4195.0 / 3, 4095, kNoonMs, kNoonMs + 10'000},
          Expected{3, 3, 0, 0, 0, 0, 4295.0 / 3, 4095, kNoonMs, kNoonMs + 10'000},
          Expected{3, 3, 0, 0, 0, 300, 301.0, 302, kNoonMs, kNoonMs + 10'000},
          Expected{3, 3, 0, 0, 0, 400, 400.0, 400, kNoonMs, kNoonMs + 10'000}}},
        {"each failure kind and a line over the limit",
         first + "2026-12-14T12:00:05.000+01:00,2,receive_error,,,,,1,2,3,4,,,,\n" +
             "2026-12-14T12:00:10.000+01:00,3,checksum_error,,,,,1,2,3,4,,12,34,\n" +
             "2026-12-14T12:00:15.000+01:00,4,over_limit,50,65535,310,400,1,2,3,4,2,,,\n",
         {Expected{4, 2, 0, 1, 1, 50, 75.0, 100, kNoonMs, kNoonMs + 15'000},
          Expected{4, 1, 1, 1, 1, 200, 200.0, 200, kNoonMs, kNoonMs + 15'000},
          Expected{4, 2, 0, 1, 1, 300, 305.0, 310, kNoonMs, kNoonMs + 15'000},
          Expected{4, 2, 0, 1, 1, 400, 400.0, 400, kNoonMs, kNoonMs + 15'000}}},
        {"a line never measured",
         "2026-12-14T12:00:00.000+01:00,1,over_limit,100,200,300,5000,1,2,3,4,4,,," + kNote + "\n" +
             "2026-12-14T12:00:05.000+01:00,2,receive_error,,,,,1,2,3,4,,,,\n",
         {Expected{2, 1, 0, 1, 0, 100, 100.0, 100, kNoonMs, kNoonMs + 5000},
          Expected{2, 1, 0, 1, 0, 200, 200.0, 200, kNoonMs, kNoonMs + 5000},
          Expected{2, 1, 0, 1, 0, 300, 300.0, 300, kNoonMs, kNoonMs + 5000},
          Expected{2, 0, 1, 1, 0, std::nullopt, std::nullopt, std::nullopt, kNoonMs, kNoonMs + 5000}}},
        {"the clock set back: first and last in the order of the file",
         first + "2026-12-14T11:00:00.000+01:00,2,measured,100,200,300,400,1,2,3,4,,,,\n",
         {Expected{2, 2, 0, 0, 0, 100, 100.0, 100, kNoonMs, kNoonMs - 3'600'000},
          Expected{2, 2, 0, 0, 0, 200, 200.0, 200, kNoonMs, kNoonMs - 3'600'000},
          Expected{2, 2, 0, 0, 0, 300, 300.0, 300, kNoonMs, kNoonMs - 3'600'000},
          Expected{2, 2, 0, 0, 0, 400, 400.0, 400, kNoonMs, kNoonMs - 3'600'000}}},
    };
    for (const Case& c : cases) {
        const RecordingStats stats = statsOf(c.rows);
        for (int line = 0; line < kLineCount; ++line) {
            expectLine(stats[static_cast<std::size_t>(line)], c.lines[static_cast<std::size_t>(line)],
                       std::string(c.name) + ", line " + std::to_string(line + 1));
        }
    }
}

TEST(RecordingStats, KeepsTheOffsetEachTimeWasRecordedWith) {
    const RecordingStats stats =
        statsOf("2026-10-25T02:55:00.000+02:00,1,measured,1,2,3,4,5,6,7,8,,,," + kNote + "\n" +
                "2026-10-25T02:05:00.000+01:00,2,measured,1,2,3,4,5,6,7,8,,,,\n");
    // The second member is the offset in minutes. The wall clock falls from 02:55 to 02:05, yet
    // the two instants are 600'000 ms, ten minutes, apart in the right direction.
    EXPECT_EQ(stats[0].first, (RecordedTime{1'792'889'700'000, 120}));
    EXPECT_EQ(stats[0].last, (RecordedTime{1'792'890'300'000, 60}));
}

TEST(RecordingStats, SaysHowALinesTickEndedFromItsStatusAndWhetherItHoldsAMeasurement) {
    struct OutcomeCase {
        TickStatus status;
        bool measured;
        LineOutcome outcome;
    };
    // An over-limit tick spoils only the line that was over: a line that still holds a measurement
    // counts as measured, hence two rows for TickStatus::OverLimit.
    for (const OutcomeCase& c : std::vector<OutcomeCase>{
             {TickStatus::Measured, true, LineOutcome::Measured},
             {TickStatus::OverLimit, true, LineOutcome::Measured},
             {TickStatus::OverLimit, false, LineOutcome::OverLimit},
             {TickStatus::ReceiveError, false, LineOutcome::ReceiveError},
             {TickStatus::ChecksumError, false, LineOutcome::ChecksumError},
         }) {
        EXPECT_EQ(lineOutcome(c.status, c.measured), c.outcome) << tickStatusName(c.status) << c.measured;
    }
}

// A week-long test at the largest word: the sum stays an integer, so the mean is exact.
TEST(RecordingStats, TheMeanOfAMillionLargestWordsIsExact) {
    constexpr int kTicks = 1'000'000;
    LineStats stats;
    for (int i = 0; i < kTicks; ++i) {
        // 5000LL makes the product 64-bit; the last offset is near 5'000'000'000 ms, which a
        // 32-bit int cannot hold.
        stats.add(LineOutcome::Measured, i % 2 == 0 ? 65535 : 65534, {kNoonMs + 5000LL * i, 60});
    }
    // One zero level makes the minimum differ from the rest and the count 1'000'001, so the mean
    // is no round figure.
    stats.add(LineOutcome::Measured, 0, {kNoonMs, 60});
    // Half a million of each word gives 65'534'500'000, beyond 32 bits but well within what a
    // double holds exactly.
    EXPECT_EQ(stats.levelSum, 65535LL * kTicks / 2 + 65534LL * kTicks / 2);
    EXPECT_EQ(stats.meanLevel(),
              static_cast<double>(65535LL * kTicks / 2 + 65534LL * kTicks / 2) / (kTicks + 1));
    EXPECT_EQ(stats.minLevel, 0);
    EXPECT_EQ(stats.maxLevel, 65535);
}

}  // namespace

namespace {

std::vector<RecordedTick> ticksOf(const std::string& rows) {
    QByteArray bytes = QByteArray::fromStdString(kHeader + rows);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<RecordedTick> ticks;
    readRecording(buffer, [&ticks](const RecordedTick& tick) { ticks.push_back(tick); });
    return ticks;
}

// Sums the half-open range from `from` up to but not including `to`; equal bounds give empty
// statistics.
RecordingStats sum(const std::vector<RecordedTick>& ticks, std::size_t from, std::size_t to) {
    RecordingStats stats;
    for (std::size_t i = from; i < to; ++i) {
        addTick(stats, ticks[i]);
    }
    return stats;
}

}  // namespace

// The review window sums a long view in parts: the parts added up are the whole, wherever it is split.
TEST(RecordingStats, PartsAddedUpAreTheWhole) {
    // The third row has the offset +02:00 and so lies almost an hour before the second. Joining
    // parts by the earliest and latest time would fail here; the order of adding has to decide.
    const std::vector<RecordedTick> ticks =
        ticksOf("2026-12-14T12:00:00.000+01:00,1,over_limit,100,200,300,5000,1,2,3,4,4,,," + kNote + "\n" +
                "2026-12-14T12:00:05.000+01:00,2,receive_error,,,,,1,2,3,4,,,,\n" +
                "2026-12-14T12:00:10.000+02:00,3,measured,40,4095,0,400,1,2,3,4,,,,\n" +
                "2026-12-14T12:00:15.000+01:00,4,checksum_error,,,,,1,2,3,4,,12,34,\n" +
                "2026-12-14T12:00:20.000+01:00,5,over_limit,50,65535,310,400,1,2,3,4,2,,,\n");
    ASSERT_EQ(ticks.size(), 5U);
    const RecordingStats whole = sum(ticks, 0, ticks.size());
    // Splitting at 0 and at 5 leaves one side empty, so adding to or from empty statistics must
    // change neither the extremes nor the first and last times.
    for (std::size_t split = 0; split <= ticks.size(); ++split) {
        RecordingStats parts = sum(ticks, 0, split);
        const RecordingStats later = sum(ticks, split, ticks.size());
        for (int line = 0; line < kLineCount; ++line) {
            // The later part is added to the earlier one, as the last time must come from the
            // later ticks.
            parts[static_cast<std::size_t>(line)].add(later[static_cast<std::size_t>(line)]);
        }
        EXPECT_EQ(parts, whole) << "split at " << split;
    }
}
