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
#include <string>
#include <vector>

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
        ticks[i].timeMs = kStartMs + 5000 * i + i;
        ticks[i].sample = i + 1;
        ticks[i].levels = {static_cast<std::uint16_t>(100 + i), 4096, 0, 4095};
        ticks[i].calibration = {2010, 65535, 0, 1970};
    }
    ticks[1].status = TickStatus::OverLimit;
    ticks[1].overLimitMask = 0b0101;
    ticks[1].levels = {5000, 4096, 65535, 4095};
    ticks[2].status = TickStatus::ReceiveError;
    ticks[2].levels = {};
    ticks[3].status = TickStatus::ChecksumError;
    ticks[3].levels = {};
    ticks[3].computedChecksum = 12;
    ticks[3].receivedChecksum = 255;
    return ticks;
}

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
        EXPECT_EQ(parseRecordingTime(text.data(), text.size()), c.timeMs) << c.text;
    }
    const std::string local = formatLocalRecordingTime(kStartMs);
    EXPECT_EQ(local.substr(0, 10), kStart.toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(parseRecordingTime(local.data(), local.size()), kStartMs);
}

TEST(RecordingFormat, WritesEachStatusWithItsOwnFields) {
    const std::vector<RecordedTick> ticks = everyStatus();
    const std::vector<std::string> afterTime{
        ",1,measured,100,4096,0,4095,2010,65535,0,1970,,,,\n",
        ",2,over_limit,5000,4096,65535,4095,2010,65535,0,1970,1 3,,,\n",
        ",3,receive_error,,,,,2010,65535,0,1970,,,,\n",
        ",4,checksum_error,,,,,2010,65535,0,1970,,12,255,\n",
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::string row = formatRecordingRow(ticks[i]);
        EXPECT_EQ(row, formatLocalRecordingTime(ticks[i].timeMs) + afterTime[i]);
    }
    const std::string first = formatRecordingRow(ticks[0], nullptr);
    TestFacts oddPort;
    oddPort.port = R"(COM"3, or so)";
    oddPort.programVersion = "1.0.0";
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
    Measurement over = measured;
    over.levels = {5000, 2, 65535, 4};
    over.overLimit = {true, false, true, false};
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
    const QString folder = root.filePath("recordings/zorvik");
    TestRecorder recorder(folder, kStart, facts());
    for (const RecordedTick& tick : everyStatus()) {
        const RecordingWrite write = recorder.append(tick);
        ASSERT_EQ(write.outcome, RecordingWrite::Outcome::Written) << write.error.toStdString();
    }
    EXPECT_EQ(recorder.filePath(), QDir(folder).filePath("test-2026-12-14_12-00-05.csv"));

    const Recording recording = loadRecordingFile(recorder.filePath());
    EXPECT_EQ(recording.ticks, everyStatus());
    EXPECT_TRUE(recording.summary.issues.empty()) << recording.summary.issues[0].text().toStdString();
    EXPECT_EQ(recording.summary.facts, facts());

    const QByteArray bytes = contentsOf(recorder.filePath());
    EXPECT_TRUE(bytes.startsWith(QByteArray(kRecordingHeader) + "\n2026-12-14T"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_EQ(bytes.count('\n'), 5);

    // Exporting the same ticks writes the same bytes.
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeRecording(exported, facts(), everyStatus()));
    EXPECT_EQ(exported.data(), bytes);
    QBuffer closed;
    EXPECT_FALSE(writeRecording(closed, facts(), everyStatus()));
}

// An export of a history that spans the end of summer time shows each row with the offset of its moment.
TEST(RecordingFormat, ExportsEachRowWithTheOffsetOfItsMoment) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    std::vector<RecordedTick> ticks(3);
    for (int i = 0; i < 3; ++i) {
        ticks[i].timeMs = 1'792'889'995'000 + 5000 * i;  // from 2026-10-25T00:59:55Z
        ticks[i].sample = i;
    }
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    const bool written = writeRecording(exported, facts(), ticks);
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    ASSERT_TRUE(written);
    const QList<QByteArray> lines = exported.data().split('\n');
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
    EXPECT_TRUE(bytes.contains(R"(""settings"":null)")) << bytes.toStdString();
    EXPECT_EQ(loadRecordingFile(recorder.filePath()).summary.facts, withoutSettings);
}

TEST(TestRecorder, LeavesNoFileForATestWithoutTicksAndNeverReplacesOne) {
    QTemporaryDir root;
    const QString folder = root.filePath("recordings");
    { TestRecorder idle(folder, kStart, facts()); }
    EXPECT_FALSE(QFileInfo::exists(folder));

    QDir().mkpath(folder);
    QFile taken(QDir(folder).filePath("test-2026-12-14_12-00-05.csv"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("kept\n");
    taken.close();
    for (const char* expected : {"test-2026-12-14_12-00-05-2.csv", "test-2026-12-14_12-00-05-3.csv"}) {
        TestRecorder recorder(folder, kStart, facts());
        ASSERT_EQ(recorder.append(everyStatus()[0]).outcome, RecordingWrite::Outcome::Written);
        EXPECT_EQ(QFileInfo(recorder.filePath()).fileName(), expected);
    }
    EXPECT_EQ(contentsOf(taken.fileName()), "kept\n");
}

TEST(TestRecorder, ReportsAFolderItCannotWriteOnceAndThenStops) {
    QTemporaryDir root;
    QFile plain(root.filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString folder;
        QString error;
    };
    // Even root cannot create a folder below a file, nor a file in /proc.
    const std::vector<Case> cases{
        {root.filePath("plain-file/recordings"),
         "cannot create the folder " + root.filePath("plain-file/recordings")},
        {"/proc", "cannot create /proc/test-2026-12-14_12-00-05.csv: "},
    };
    for (const Case& c : cases) {
        TestRecorder recorder(c.folder, kStart, facts());
        const RecordingWrite first = recorder.append(everyStatus()[0]);
        EXPECT_EQ(first.outcome, RecordingWrite::Outcome::Failed) << c.folder.toStdString();
        EXPECT_TRUE(first.error.startsWith(c.error)) << first.error.toStdString();
        for (const RecordedTick& tick : everyStatus()) {
            const RecordingWrite later = recorder.append(tick);
            EXPECT_EQ(later.outcome, RecordingWrite::Outcome::Stopped);
            EXPECT_TRUE(later.error.isEmpty());
        }
        EXPECT_TRUE(recorder.filePath().isEmpty());
    }
}

// Python's csv and json modules read the file as it is: one dict per row, the facts from the first note.
TEST(TestRecorder, OpensInPythonsCsvModuleAsItIs) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) {
        GTEST_SKIP() << "no python3";
    }
    QTemporaryDir folder;
    TestRecorder recorder(folder.path(), kStart, facts());
    for (const RecordedTick& tick : everyStatus()) {
        ASSERT_EQ(recorder.append(tick).outcome, RecordingWrite::Outcome::Written);
    }
    QProcess process;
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
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row["status"].toString(), statuses[i]);
        EXPECT_EQ(row["sample"].toString(), QString::number(i + 1));
        EXPECT_EQ(row["line2"].toString(), i < 2 ? "4096" : "");
        EXPECT_EQ(row["calibration2"].toString(), "65535");
        EXPECT_EQ(row["over_limit"].toString(), i == 1 ? "1 3" : "");
        EXPECT_EQ(row["computed_checksum"].toString(), i == 3 ? "12" : "");
        EXPECT_EQ(row["received_checksum"].toString(), i == 3 ? "255" : "");
        EXPECT_EQ(row["note"].toString().isEmpty(), i > 0);
    }
    const QJsonObject note = seen["facts"].toObject();
    EXPECT_EQ(note["port"].toString(), "/dev/ttyUSB0");
    EXPECT_EQ(note["programVersion"].toString(), "1.0.0");
    EXPECT_EQ(note["settings"].toObject(),
              QJsonDocument::fromJson(serializeSettingsFile(*facts().settings)).object());
}

}  // namespace
