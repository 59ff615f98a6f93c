/*
 * Checks that recordings of ticks are written to CSV and read back without loss, first through the
 * formatting and parsing functions alone, then through TestRecorder working in temporary folders.
 * Ticks with known values go in by append() or writeRecording(), and the result is judged from the
 * raw bytes, from loadRecordingFile() or from Python's csv module. The fixed start kStart makes
 * the file names predictable. A recorder makes its file at the first append(), unless it was given
 * a path, in which case create() comes first and setFacts() before the first row. Two tests change
 * the process-wide TZ and must put it back before they can return.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "english_issues.h"
#include "open_file_name.h"
#include "recording_reader.h"
#include "recording_samples.h"
#include "test_recorder.h"
#include "unit_client.h"

using namespace zorvik;
using namespace zorvik::recording_samples;

namespace {

// One tick of every status, 5 s apart: lines 1 and 3 over the limit with the words the unit sent, and
// the failed ticks without levels.
std::vector<RecordedTick> everyStatus() {
    std::vector<RecordedTick> ticks(4);
    for (int i = 0; i < 4; ++i) {
        // The extra i gives the ticks different milliseconds: the seconds read 05.000, 10.001,
        // 15.002 and 20.003, so a row that lost its fraction would not compare equal after
        // reading.
        ticks[i].timeMs = kStartMs + 5000 * i + i;
        ticks[i].sample = i + 1;
        // Only the first tick keeps these levels, the others replace or clear them below. The
        // calibration stays in all four, because a failed tick's row still carries it.
        ticks[i].levels = {static_cast<std::uint16_t>(100 + i), 4094, 0, kMaxPlausibleLevel};
        ticks[i].calibration = {2010, 65535, 0, 1970};
    }
    ticks[1].status = TickStatus::OverLimit;
    ticks[1].overLimitMask = 0b0101;
    ticks[1].levels = {5000, 4094, 65535, kMaxPlausibleLevel};
    ticks[2].status = TickStatus::ReceiveError;
    // Cleared levels become empty cells in the row. The round trip compares whole ticks, so the
    // reader has to turn those empty cells back into this same cleared value.
    ticks[2].levels = {};
    ticks[3].status = TickStatus::ChecksumError;
    ticks[3].levels = {};
    ticks[3].computedChecksum = 12;
    ticks[3].receivedChecksum = 255;
    return ticks;
}

// A file that cannot be opened gives the same empty result as an empty file, so this cannot tell
// whether a file exists.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RecordingFormat, WritesTimesWithMillisecondsAndTheirOffset) {
    struct Case {
        std::int64_t timeMs;
        int offsetSeconds;
        const char* text;
    };
    // The offset moves the shown clock time but not the moment: 11:00:05 UTC at -34200 s reads
    // 01:30:05-09:30, and 20700 s is 5 h 45 min. The moment -1 ms must fall on the day before
    // 1970, which division rounding towards zero would get wrong. 2000 is a leap year although it
    // is divisible by 100.
    const std::vector<Case> cases{
        {kStartMs + 123, 3600, "2026-12-14T12:00:05.123+01:00"},
        {kStartMs, 0, "2026-12-14T11:00:05.000+00:00"},
        {kStartMs, -(9 * 3600 + 30 * 60), "2026-12-14T01:30:05.000-09:30"},
        {0, 20700, "1970-01-01T05:45:00.000+05:45"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
        {951'825'600'000, 0, "2000-02-29T12:00:00.000+00:00"},
        // Not whole minutes: shown in UTC rather than shifted.
        {kStartMs, 3601, "2026-12-14T11:00:05.000+00:00"},
    };
    for (const Case& c : cases) {
        const std::string text = formatRecordingTime(c.timeMs, c.offsetSeconds);
        EXPECT_EQ(text, c.text);
        // Reading must undo the offset and give back the same moment. For 3601 s a shifted time
        // with the offset cut to +01:00 would come back one second off, while the UTC text comes
        // back exact.
        EXPECT_EQ(parseRecordingTime(text.data(), text.size()), c.timeMs) << c.text;
    }
    // The machine's zone decides this text, so only its date and the moment it reads back to are
    // compared.
    const std::string local = formatLocalRecordingTime(kStartMs);
    EXPECT_EQ(local.substr(0, 10), kStart.toLocalTime().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(parseRecordingTime(local.data(), local.size()), kStartMs);
}

// pandas writes a time back with a space and six fraction digits, or none for a whole second. The digits
// below the millisecond are dropped: rounding could carry a time into the next day.
TEST(RecordingFormat, ReadsTimesAsPandasWritesThemBack) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> timeMs;
        int offsetMinutes = 0;
    };
    const std::int64_t newYearMs = 1'798'761'600'000;  // 2027-01-01T00:00:00Z
    // A fraction has three digits, six or none. Two or four digits, a letter among them, a bare
    // point, another separator than T or space, or a space before the offset make the whole text
    // unreadable. The case at 23:59:59.999999 must give newYearMs - 1; rounded up it would give
    // newYearMs, a day in the next year.
    const std::vector<Case> cases{
        {"2026-12-14 12:00:05.123000+01:00", kStartMs + 123, 60},
        {"2026-12-14 12:00:05.123+01:00", kStartMs + 123, 60},
        {"2026-12-14 12:00:05+01:00", kStartMs, 60},
        {"2026-12-14T12:00:05+01:00", kStartMs, 60},
        {"2026-12-14 12:00:05.123999+01:00", kStartMs + 123, 60},
        {"2026-12-31 23:59:59.999999+00:00", newYearMs - 1, 0},
        {"2026-12-14 12:00:05.12+01:00", std::nullopt},
        {"2026-12-14 12:00:05.1234+01:00", std::nullopt},
        {"2026-12-14 12:00:05.123x00+01:00", std::nullopt},
        {"2026-12-14 12:00:05.+01:00", std::nullopt},
        {"2026-12-14_12:00:05.123+01:00", std::nullopt},
        {"2026-12-14 12:00:05 +01:00", std::nullopt},
    };
    for (const Case& c : cases) {
        int offsetMinutes = 0;
        EXPECT_EQ(parseRecordingTime(c.text, std::strlen(c.text), &offsetMinutes), c.timeMs) << c.text;
        // The refused texts carry a well-formed +01:00, yet 0 is expected for them: a failed parse
        // must not hand out an offset.
        EXPECT_EQ(offsetMinutes, c.offsetMinutes) << c.text;
    }
}

// Times read one after another with the last day kept come out as each read alone: a new date, a new
// offset on the same date, a bad time of day or an impossible date between good ones.
TEST(RecordingFormat, ReadsTimesAfterTheDayBeforeAsAlone) {
    // 23:59:59.999 comes twice on one date with +01:00 and +02:00, so a kept day that ignored the
    // offset would be an hour off. In the last two texts date and offset agree but the UTC day
    // does not: 23:59:59.999-23:59 is 23:58:59.999 on 9999-01-01, while 00:00-23:59 is still 23:59
    // on 9998-12-31.
    const std::vector<std::string> texts{
        "2026-12-14T12:00:05.123+01:00", "2026-12-14T12:00:10.123+01:00", "2026-12-14T25:00:10.123+01:00",
        "2026-12-14T23:59:59.999+01:00", "2026-12-14T23:59:59.999+02:00", "2026-12-14 12:00:05+02:00",
        "2026-12-15T00:00:00.000+02:00", "2026-02-30T00:00:00.000+02:00", "2026-02-28T00:00:00.000+02:00",
        "2026-02-28T00:00:00.000+02:60", "2026-02-28T00:00:00.000+02:00", "9999-01-01T00:00:00.000+00:00",
        "9998-12-31T23:59:59.999-23:59", "9998-12-31T00:00:00.000-23:59",
    };
    // Declared outside the loop because the day kept from one text has to meet the next. The
    // second call in the loop gets no day and so gives the value to compare with.
    RecordingDay lastDay;
    for (const std::string& text : texts) {
        int alone = 0;
        int afterDay = 0;
        EXPECT_EQ(parseRecordingTime(text.data(), text.size(), &afterDay, &lastDay),
                  parseRecordingTime(text.data(), text.size(), &alone))
            << text;
        EXPECT_EQ(afterDay, alone) << text;
    }
}

TEST(RecordingFormat, WritesEachStatusWithItsOwnFields) {
    const std::vector<RecordedTick> ticks = everyStatus();
    // After the time come the sample, the status, four levels, four calibration words, the lines
    // over the limit, the computed and the received checksum and the note. Cells a status has no
    // value for stay empty, but their commas remain, so the columns line up in all four rows.
    const std::vector<std::string> afterTime{
        ",1,measured,100,4094,0,4095,2010,65535,0,1970,,,,\n",
        ",2,over_limit,5000,4094,65535,4095,2010,65535,0,1970,1 3,,,\n",
        ",3,receive_error,,,,,2010,65535,0,1970,,,,\n",
        ",4,checksum_error,,,,,2010,65535,0,1970,,12,255,\n",
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::string row = formatRecordingRow(ticks[i]);
        EXPECT_EQ(row, formatLocalRecordingTime(ticks[i].timeMs) + afterTime[i]);
    }
    const std::string first = formatRecordingRow(ticks[0], nullptr);
    // The port holds a quote and a comma, so both layers of quoting are needed. JSON turns the
    // quote into a backslash and a quote, then CSV doubles each quote and wraps the cell: COM"3
    // ends up as COM\""3. The comma stays inside the cell only because of the outer quotes.
    TestFacts oddPort;
    oddPort.port = R"(COM"3, or so)";
    oddPort.programVersion = "1.0.0";
    // The expected row is the one without facts, less its newline, then the quoted note and the
    // newline again: facts may change the last cell and nothing before it.
    EXPECT_EQ(formatRecordingRow(ticks[0], &oddPort),
              first.substr(0, first.size() - 1) +
                  R"("{""port"":""COM\""3, or so"",""programVersion"":""1.0.0"",""settings"":null}")" + "\n");
}

// A tick records what the unit reported: every word of a measured frame, those over the limit marked, and
// no levels for a failed one.
TEST(RecordingFormat, RecordsWhatEachMeasurementReported) {
    Measurement measured;
    measured.outcome = Measurement::Outcome::Measured;
    measured.levels = {1, 2, 3, 4};
    // The outcome stays Measured here; it is the overLimit flags that make tickFor() choose
    // OverLimit. Flags for the first and third line give the mask 0b0101.
    Measurement over = measured;
    over.levels = {5000, 2, 65535, 4};
    over.overLimit = {true, false, true, false};
    // The outcome is left at its default, which has to count as a receive error. It still holds
    // levels, as badSum does, to show that tickFor() drops the words of a failed measurement.
    Measurement lost;
    lost.levels = {1, 2, 3, 4};
    Measurement badSum = measured;
    badSum.outcome = Measurement::Outcome::ChecksumError;
    badSum.computedChecksum = 7;
    badSum.receivedChecksum = 9;

    struct Case {
        Measurement measurement;
        TickStatus status;
        LineWords levels;
        std::uint8_t mask;
        std::uint8_t computed;
        std::uint8_t received;
    };
    const std::vector<Case> cases{
        {measured, TickStatus::Measured, {1, 2, 3, 4}, 0, 0, 0},
        {over, TickStatus::OverLimit, {5000, 2, 65535, 4}, 0b0101, 0, 0},
        {lost, TickStatus::ReceiveError, {}, 0, 0, 0},
        {badSum, TickStatus::ChecksumError, {}, 0, 7, 9},
    };
    for (const Case& c : cases) {
        const RecordedTick tick = tickFor(c.measurement);
        EXPECT_EQ(tick.status, c.status) << tickStatusName(c.status);
        EXPECT_EQ(tick.levels, c.levels) << tickStatusName(c.status);
        EXPECT_EQ(tick.overLimitMask, c.mask) << tickStatusName(c.status);
        EXPECT_EQ(tick.computedChecksum, c.computed) << tickStatusName(c.status);
        EXPECT_EQ(tick.receivedChecksum, c.received) << tickStatusName(c.status);
    }
}

TEST(TestRecorder, RecordsEveryStatusSoTheReaderGetsItBack) {
    QTemporaryDir root;
    // Neither part of this path exists yet, so the first append() has to make both folders.
    const QString folder = root.filePath("recordings/zorvik");
    TestRecorder recorder(folder, kStart, facts());
    for (const RecordedTick& tick : everyStatus()) {
        const RecordingWrite write = recorder.append(tick);
        ASSERT_EQ(write.outcome, RecordingWrite::Outcome::Written) << write.error.text().toStdString();
    }
    // The name holds the start in UTC, marked by Z, with dashes in place of the colons.
    EXPECT_EQ(recorder.filePath(), QDir(folder).filePath("test-2026-12-14_11-00-05Z.csv"));

    // The recorder is still alive and has its file open, so this also shows that the rows have
    // left its buffers by the time append() returns.
    const Recording recording = loadRecordingFile(recorder.filePath());
    EXPECT_EQ(recording.ticks, everyStatus());
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    EXPECT_EQ(recording.summary.facts, facts());

    const QByteArray bytes = contentsOf(recorder.filePath());
    EXPECT_TRUE(bytes.startsWith(QByteArray(kRecordingHeader) + "\n2026-12-14T"));
    EXPECT_FALSE(bytes.contains('\r'));
    // One header and four rows, the last one ended too. The note of the first row therefore brings
    // no line break of its own, although it holds the whole settings.
    EXPECT_EQ(bytes.count('\n'), 5);

    // Exporting the same ticks writes the same bytes.
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeRecording(exported, facts(), everyStatus()));
    EXPECT_EQ(exported.data(), bytes);
    // This buffer was never opened, so no write can succeed and the failure must show in the
    // result.
    QBuffer closed;
    EXPECT_FALSE(writeRecording(closed, facts(), everyStatus()));
}

// An export of a history that spans the end of summer time shows each row with the offset of its moment.
TEST(RecordingFormat, ExportsEachRowWithTheOffsetOfItsMoment) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    std::vector<RecordedTick> ticks(3);
    for (int i = 0; i < 3; ++i) {
        // Berlin goes back from +02:00 to +01:00 at 01:00 UTC that night. The ticks fall at
        // 00:59:55, 01:00:00 and 01:00:05 UTC, so the local clock shows 02:59:55, then 02:00:00
        // and 02:00:05, and only the offset keeps the rows in order.
        ticks[i].timeMs = 1'792'889'995'000 + 5000 * i;  // from 2026-10-25T00:59:55Z
        ticks[i].sample = i;
    }
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    const bool written = writeRecording(exported, facts(), ticks);
    // The zone goes back before the first ASSERT, which would leave the test at once and pass the
    // Berlin zone on to later tests. A null value means TZ was not set at all, so it is removed
    // rather than set to an empty string.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    ASSERT_TRUE(written);
    const QList<QByteArray> lines = exported.data().split('\n');
    // The header, three rows and the empty piece that split() leaves after the last newline.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith("2026-10-25T02:59:55.000+02:00,0,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2026-10-25T02:00:00.000+01:00,1,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("2026-10-25T02:00:05.000+01:00,2,")) << lines[3].toStdString();
}

TEST(TestRecorder, WithoutSettingsTheFactsSayNull) {
    QTemporaryDir folder;
    TestFacts withoutSettings = facts();
    withoutSettings.settings.reset();
    TestRecorder recorder(folder.path(), kStart, withoutSettings);
    ASSERT_EQ(recorder.append(everyStatus()[0]).outcome, RecordingWrite::Outcome::Written);
    const QByteArray bytes = contentsOf(recorder.filePath());
    // The quotes are doubled because this looks at the raw CSV, not at the JSON inside the cell.
    EXPECT_TRUE(bytes.contains(R"(""settings"":null)")) << bytes.toStdString();
    EXPECT_EQ(loadRecordingFile(recorder.filePath()).summary.facts, withoutSettings);
}

TEST(TestRecorder, LeavesNoFileForATestWithoutTicksAndNeverReplacesOne) {
    QTemporaryDir root;
    const QString folder = root.filePath("recordings");
    { TestRecorder idle(folder, kStart, facts()); }
    // The recorder was made and destroyed without a row. Not even the folder appears, since both
    // folder and file wait for the first append().
    EXPECT_FALSE(QFileInfo::exists(folder));

    QDir().mkpath(folder);
    QFile taken(QDir(folder).filePath("test-2026-12-14_11-00-05Z.csv"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("kept\n");
    taken.close();
    // Both recorders have the same start as the file already there. The first takes -2; its file
    // has a row and so outlives it, which moves the second on to -3.
    for (const char* expected : {"test-2026-12-14_11-00-05Z-2.csv", "test-2026-12-14_11-00-05Z-3.csv"}) {
        TestRecorder recorder(folder, kStart, facts());
        ASSERT_EQ(recorder.append(everyStatus()[0]).outcome, RecordingWrite::Outcome::Written);
        EXPECT_EQ(QFileInfo(recorder.filePath()).fileName(), expected);
    }
    EXPECT_EQ(contentsOf(taken.fileName()), "kept\n");
}

TEST(TestRecorder, ReportsAFolderItCannotWriteOnceAndThenStops) {
    QTemporaryDir root;
    // A plain file where a folder would have to be makes the folder's creation fail, whatever
    // rights the test runs with.
    QFile plain(root.filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString folder;
        FileError::Kind kind;
        QString path;
    };
    // Even root cannot create a folder below a file, nor a file in /proc.
    const std::vector<Case> cases{
        {root.filePath("plain-file/recordings"), FileError::Kind::CreateFolder,
         root.filePath("plain-file/recordings")},
        {"/proc", FileError::Kind::CreateFile, "/proc/test-2026-12-14_11-00-05Z.csv"},
    };
    for (const Case& c : cases) {
        TestRecorder recorder(c.folder, kStart, facts());
        const RecordingWrite first = recorder.append(everyStatus()[0]);
        EXPECT_EQ(first.outcome, RecordingWrite::Outcome::Failed) << c.folder.toStdString();
        EXPECT_EQ(first.error.kind, c.kind) << first.error.text().toStdString();
        EXPECT_EQ(first.error.path, c.path);
        EXPECT_NE(first.error.errorNumber, 0);
        // Only the first failure carries an error. Later calls give Stopped and an empty error, so
        // a caller that shows each error it gets shows this one once.
        for (const RecordedTick& tick : everyStatus()) {
            const RecordingWrite later = recorder.append(tick);
            EXPECT_EQ(later.outcome, RecordingWrite::Outcome::Stopped);
            EXPECT_FALSE(later.error);
        }
        EXPECT_TRUE(recorder.filePath().isEmpty());
    }
}

// Each row is on the disk before append() returns: synced once it is written whole, before the next row.
TEST(TestRecorder, SyncsEachRowBeforeTheNextIsWritten) {
    QTemporaryDir folder;
    std::vector<qint64> sizesAtSync;
    // The last argument takes the place of the real sync: it gets the open file and returns 0 or
    // an error number. The size is asked for by path, so bytes still held in the QFile's buffer
    // would be missing from it.
    TestRecorder recorder(folder.path(), kStart, facts(), [&](const QFile& file) {
        sizesAtSync.push_back(QFileInfo(file.fileName()).size());
        return 0;
    });
    const std::vector<RecordedTick> ticks = everyStatus();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(recorder.append(ticks[i]).outcome, RecordingWrite::Outcome::Written);
        // One sync per row, the first included: the header goes out together with the first row
        // and shares its sync. The next check shows that nothing is written after the sync.
        ASSERT_EQ(sizesAtSync.size(), i + 1) << "row " << i;
        EXPECT_EQ(sizesAtSync.back(), QFileInfo(recorder.filePath()).size()) << "row " << i;
    }
    EXPECT_EQ(loadRecordingFile(recorder.filePath()).ticks, ticks);
}

// A row the system could not put on the disk fails like a write that failed: said once, then nothing more
// is tried.
TEST(TestRecorder, ReportsARowItCannotSyncOnceAndThenStops) {
    QTemporaryDir folder;
    int syncs = 0;
    // The first row's sync succeeds and the second gives EIO, so the failure meets a file that
    // already holds a row.
    TestRecorder recorder(folder.path(), kStart, facts(),
                          [&](const QFile&) { return ++syncs == 2 ? EIO : 0; });
    const std::vector<RecordedTick> ticks = everyStatus();
    ASSERT_EQ(recorder.append(ticks[0]).outcome, RecordingWrite::Outcome::Written);

    const RecordingWrite failed = recorder.append(ticks[1]);

    EXPECT_EQ(failed.outcome, RecordingWrite::Outcome::Failed);
    EXPECT_EQ(failed.error.kind, FileError::Kind::Write);
    // Unlike a file that could not be made, this one exists and the recorder goes on naming it
    // after the failure.
    EXPECT_EQ(failed.error.path, recorder.filePath());
    EXPECT_EQ(failed.error.errorNumber, EIO);
    for (std::size_t i = 2; i < ticks.size(); ++i) {
        const RecordingWrite later = recorder.append(ticks[i]);
        EXPECT_EQ(later.outcome, RecordingWrite::Outcome::Stopped);
        EXPECT_FALSE(later.error);
    }
    // A third sync would mean that a stopped recorder still tried to write.
    EXPECT_EQ(syncs, 2);
}

// Two tests an hour apart, the clock's zone changed between them: the later one's name sorts last.
TEST(TestRecorder, NamesFilesInTheOrderTheTestsRanAcrossAZoneChange) {
    QTemporaryDir folder;
    const QByteArray zone = qgetenv("TZ");
    QStringList made;
    for (const auto& [tz, offsetMs] :
         {std::pair{"Asia/Tokyo", 0LL}, std::pair{"America/New_York", 3'600'000LL}}) {
        // In local time the first test would be named 20-00-05 in Tokyo and the later one 07-00-05
        // in New York, which sorts the wrong way round. In UTC they are 11-00-05 and 12-00-05.
        // tzset() makes the C library take up the changed variable.
        qputenv("TZ", tz);
        tzset();
        TestRecorder recorder(folder.path(), QDateTime::fromMSecsSinceEpoch(kStartMs + offsetMs), facts());
        const RecordingWrite write = recorder.append(tickNumber(1));
        // EXPECT rather than ASSERT, so that a failure still reaches the lines below that restore
        // the zone.
        EXPECT_EQ(write.outcome, RecordingWrite::Outcome::Written) << write.error.text().toStdString();
        made.append(QFileInfo(recorder.filePath()).fileName());
    }
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(made, (QStringList{"test-2026-12-14_11-00-05Z.csv", "test-2026-12-14_12-00-05Z.csv"}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), made);
}

// Replaces what the file held. An empty result means it could not be opened or did not take all
// the bytes; otherwise the path comes back.
QString writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        return {};
    }
    return path;
}

// What can happen to an open file's name meanwhile.
struct NameLoss {
    const char* name;
    // Gets the open file's path.
    std::function<void(const QString& path)> lose;
    // Whether the path still leads to the open file once lose() has run. It decides which half of
    // the tests' expectations applies.
    bool stillNamed;
};

// On Linux an open file outlives its name: after any of these losses the handle still takes writes
// without an error, only nobody finds them under the path. The recorder therefore has to look at
// the name itself.
std::vector<NameLoss> nameLosses() {
    // The lambdas that use this capture it by value, because they are called after this function
    // has returned.
    const auto folderOf = [](const QString& path) { return QFileInfo(path).absolutePath(); };
    return {
        {"left alone", [](const QString&) {}, true},
        {"deleted", [](const QString& path) { QFile::remove(path); }, false},
        {"renamed", [](const QString& path) { QFile::rename(path, path + ".old"); }, false},
        {"name taken by another file",
         [](const QString& path) {
             // Without the removal writeFile() would empty and refill the very file that is open,
             // and the name would still lead to it. Removed first, the path gets a different file.
             QFile::remove(path);
             writeFile(path, "other\n");
         },
         false},
        {"folder deleted", [folderOf](const QString& path) { QDir(folderOf(path)).removeRecursively(); },
         false},
        {"folder moved",
         [folderOf](const QString& path) { QDir().rename(folderOf(path), folderOf(path) + "-moved"); },
         false},
    };
}

TEST(OpenFileName, TellsWhetherTheNameStillLeadsToTheOpenFile) {
    for (const NameLoss& loss : nameLosses()) {
        QTemporaryDir root;
        const QString folder = root.filePath("recordings");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath("open.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile object keeps the path it was opened with; the file is moved or deleted behind
        // its back through static calls and QDir.
        loss.lose(file.fileName());
        EXPECT_EQ(stillHasItsName(file), loss.stillNamed) << loss.name;
    }
}

// The file of a running test loses its name: said once, naming it, and the ticks from then on go to a new
// file in the folder (made again), whole with its header and note; what the old file held stays there.
TEST(TestRecorder, GoesOnInANewFileWhenItsFileLosesItsName) {
    for (const NameLoss& loss : nameLosses()) {
        SCOPED_TRACE(loss.name);
        QTemporaryDir root;
        const QString folder = root.filePath("recordings");
        TestRecorder recorder(folder, kStart, facts());
        for (int sample = 1; sample <= 2; ++sample) {
            ASSERT_EQ(recorder.append(tickNumber(sample)).outcome, RecordingWrite::Outcome::Written);
        }
        const QString first = recorder.filePath();
        loss.lose(first);

        // The third tick is the one that finds the name gone. It must not be lost: it goes into
        // the new file as its first row, and the result tells of both the old path and the
        // success.
        const RecordingWrite noticed = recorder.append(tickNumber(3));
        const RecordingWrite next = recorder.append(tickNumber(4));
        EXPECT_EQ(next.outcome, RecordingWrite::Outcome::Written);
        EXPECT_FALSE(next.error);
        if (loss.stillNamed) {
            EXPECT_EQ(noticed.outcome, RecordingWrite::Outcome::Written);
            EXPECT_EQ(recorder.filePath(), first);
            EXPECT_EQ(loadRecordingFile(first).ticks.size(), 4u);
            continue;
        }
        EXPECT_EQ(noticed.outcome, RecordingWrite::Outcome::InNewFile);
        EXPECT_EQ(noticed.error.kind, FileError::Kind::FileRemoved);
        EXPECT_EQ(noticed.error.path, first);
        EXPECT_EQ(QFileInfo(recorder.filePath()).absolutePath(), folder);
        const Recording again = loadRecordingFile(recorder.filePath());
        EXPECT_TRUE(again.summary.issues.empty()) << issueTexts(again.summary).join('\n').toStdString();
        EXPECT_EQ(again.ticks, (std::vector<RecordedTick>{tickNumber(3), tickNumber(4)}));
        EXPECT_EQ(again.summary.facts, facts());
    }
    QTemporaryDir root;
    const QString moved = root.filePath("recordings-moved");
    TestRecorder recorder(root.filePath("recordings"), kStart, facts());
    ASSERT_EQ(recorder.append(tickNumber(1)).outcome, RecordingWrite::Outcome::Written);
    ASSERT_TRUE(QDir().rename(root.filePath("recordings"), moved));
    ASSERT_EQ(recorder.append(tickNumber(2)).outcome, RecordingWrite::Outcome::InNewFile);
    // The old file is found under the new one's name. The folder moved away with its contents, so
    // the name is free in the folder made again and the recorder takes it once more, without a
    // number.
    EXPECT_EQ(loadRecordingFile(QDir(moved).filePath(QFileInfo(recorder.filePath()).fileName())).ticks,
              std::vector<RecordedTick>{tickNumber(1)})
        << "the rows written before stay where they went";

    const QString given = root.filePath("given.csv");
    TestRecorder intoPath(given);
    // create() returns an error that is false when there is none, hence ASSERT_FALSE for success.
    // The facts come afterwards, in time for the first row, whose note holds them.
    ASSERT_FALSE(intoPath.create());
    intoPath.setFacts(facts());
    ASSERT_EQ(intoPath.append(tickNumber(1)).outcome, RecordingWrite::Outcome::Written);
    ASSERT_TRUE(QFile::remove(given));
    EXPECT_EQ(intoPath.append(tickNumber(2)).outcome, RecordingWrite::Outcome::InNewFile);
    const Recording again = loadRecordingFile(given);
    EXPECT_EQ(again.ticks, std::vector<RecordedTick>{tickNumber(2)}) << "a given path is made again";
    EXPECT_EQ(again.summary.facts, facts());
}

// The folder cannot be made again: said once, and the recorder stops.
TEST(TestRecorder, StopsWhenTheFolderOfALostFileCannotBeMadeAgain) {
    QTemporaryDir root;
    const QString folder = root.filePath("recordings");
    TestRecorder recorder(folder, kStart, facts());
    ASSERT_EQ(recorder.append(tickNumber(1)).outcome, RecordingWrite::Outcome::Written);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A file now has the folder's name, so making the folder again has to fail. This turns the
    // loss into Failed instead of InNewFile.
    ASSERT_FALSE(writeFile(folder, "a file where the folder was\n").isEmpty());

    const RecordingWrite noticed = recorder.append(tickNumber(2));
    EXPECT_EQ(noticed.outcome, RecordingWrite::Outcome::Failed);
    EXPECT_EQ(noticed.error.kind, FileError::Kind::CreateFolder);
    EXPECT_EQ(noticed.error.path, folder);
    for (int sample = 3; sample < 6; ++sample) {
        EXPECT_EQ(recorder.append(tickNumber(sample)).outcome, RecordingWrite::Outcome::Stopped);
    }
}

// A recording into a given path: the file is made before the test, never over another, and goes again
// when no row came into it.
TEST(TestRecorder, IntoAGivenPathLeavesNoFileWithoutRows) {
    QTemporaryDir root;
    const QString path = root.filePath("given.csv");
    {
        TestRecorder unused(path);
        ASSERT_FALSE(unused.create());
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "a run that ended before its first row";
    {
        TestRecorder used(path);
        ASSERT_FALSE(used.create());
        used.setFacts(facts());
        ASSERT_EQ(used.append(tickNumber(1)).outcome, RecordingWrite::Outcome::Written);
    }
    const Recording kept = loadRecordingFile(path);
    EXPECT_EQ(kept.ticks, std::vector<RecordedTick>{tickNumber(1)});
    EXPECT_EQ(kept.summary.facts, facts());

    // A path already taken is refused with no system error number. For a missing folder the number
    // is ENOENT: with a given path the recorder does not make folders, as it does for its own
    // recordings folder.
    struct Case {
        QString path;
        FileError::Kind kind;
        int errorNumber;
    };
    const std::vector<Case> refused{
        {path, FileError::Kind::FileExists, 0},
        {root.filePath("no-such-folder/given.csv"), FileError::Kind::CreateFile, ENOENT},
    };
    const QByteArray before = contentsOf(path);
    for (const Case& c : refused) {
        {
            // The inner block ends the recorder before the contents are compared. Its destructor
            // removes a file without rows, but must leave alone one that this recorder did not
            // make itself.
            TestRecorder recorder(c.path);
            const FileError error = recorder.create();
            EXPECT_EQ(error.kind, c.kind) << error.text().toStdString();
            EXPECT_EQ(error.path, c.path);
            EXPECT_EQ(error.errorNumber, c.errorNumber) << error.text().toStdString();
        }
    }
    EXPECT_EQ(contentsOf(path), before) << "a file there already is never touched";
}

// Python's csv and json modules read the file as it is: one dict per row, the facts from the first note.
TEST(TestRecorder, OpensInPythonsCsvModuleAsItIs) {
    const QString python = QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty()) << "no python3 (scripts/setup.sh installs it)";
    QTemporaryDir folder;
    TestRecorder recorder(folder.path(), kStart, facts());
    for (const RecordedTick& tick : everyStatus()) {
        ASSERT_EQ(recorder.append(tick).outcome, RecordingWrite::Outcome::Written);
    }
    QProcess process;
    // newline='' leaves the line ends to the csv module, and the note is parsed as JSON only after
    // the CSV quoting is undone. The answer comes back as one JSON object on standard output.
    process.start(python, {"-c",
                           "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    reader = csv.DictReader(f)\n"
                           "    rows = list(reader)\n"
                           "print(json.dumps({'fields': reader.fieldnames, 'rows': rows,\n"
                           "                  'facts': json.loads(rows[0]['note'])}))\n",
                           recorder.filePath()});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    EXPECT_EQ(seen["fields"].toVariant().toStringList().join(','), kRecordingHeader);
    const QJsonArray rows = seen["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    const QStringList statuses{"measured", "over_limit", "receive_error", "checksum_error"};
    for (int i = 0; i < rows.size(); ++i) {
        // The csv module gives text for each cell, so numbers are compared as strings and a cell
        // without a value is an empty string.
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row["status"].toString(), statuses[i]);
        EXPECT_EQ(row["sample"].toString(), QString::number(i + 1));
        EXPECT_EQ(row["line2"].toString(), i < 2 ? "4094" : "");
        EXPECT_EQ(row["calibration2"].toString(), "65535");
        EXPECT_EQ(row["over_limit"].toString(), i == 1 ? "1 3" : "");
        EXPECT_EQ(row["computed_checksum"].toString(), i == 3 ? "12" : "");
        EXPECT_EQ(row["received_checksum"].toString(), i == 3 ? "255" : "");
        // Only the first row has a note.
        EXPECT_EQ(row["note"].toString().isEmpty(), i > 0);
    }
    const QJsonObject note = seen["facts"].toObject();
    EXPECT_EQ(note["port"].toString(), "/dev/ttyUSB0");
    EXPECT_EQ(note["programVersion"].toString(), "1.0.0");
    // Compared as JSON objects, so the order of keys and the spacing do not matter.
    EXPECT_EQ(note["settings"].toObject(),
              QJsonDocument::fromJson(serializeSettingsFile(*facts().settings)).object());
}

}  // namespace
