/*
 * Checks what a running test leaves in its recording file against what the unit sent and what the
 * window showed. The fixture starts the window on a simulated unit, with recordings, backups and
 * exports under a temporary folder. The tests then script replies, make the sync fail, limit the
 * file size, take the folder away or kill a separate process, and read the file back with
 * loadRecordingFile. Where a test is ended on purpose, the box is cleared and one more tick is run
 * before the result is looked at.
 */
#include <signal.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "english_issues.h"
#include "file_error_text.h"
#include "form_fixture.h"
#include "frame_bytes.h"
#include "log_texts.h"
#include "protocol.h"
#include "recording_reader.h"
#include "review_window.h"
#include "trend_chart.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

constexpr int kTicksBeforeKill = 15;
// Bounds each single wait for the child, not the whole run: every piece of output that arrives
// starts the time again.
constexpr int kChildLimitMs = 20000;

class FormRecordingTest : public FormFixture {
protected:
    // Returns with the test's box already ticked, so the next Timer3Timer is a tick of a running
    // test. A test that needs special unit settings has to set them before this call.
    void start(const QString& recordings, DiskSync syncRecording = syncToDisk) {
        FormOptions options;
        options.ports = [this] { return QStringList{unit.portName()}; };
        options.recordingsFolder = recordings;
        options.syncRecording = std::move(syncRecording);
        options.backupsFolder = m_dir.filePath("backups");
        // Answers the window's request for a file at once with a fixed path, so an export runs
        // without a dialog and the test knows where to find it.
        options.chooseFile = [this](QWidget*, const FileRequest&) { return exportPath(); };
        form = std::make_unique<TForm1>(options);
        form->FormCreate();
        control<QCheckBox>("CheckBox1")->setChecked(true);
    }

    // Looks in folder() alone; a test that starts the window on another folder has to list that
    // one itself.
    QStringList recordings() const { return QDir(folder()).entryList({"*.csv"}, QDir::Files, QDir::Name); }
    QString folder() const { return m_dir.filePath("recordings"); }
    QString exportPath() const { return m_dir.filePath("export.csv"); }
    LineWords shown() {
        LineWords levels{};
        const char* fields[] = {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"};
        for (int line = 0; line < kLineCount; ++line) {
            levels[line] = static_cast<std::uint16_t>(spinValue(fields[line]));
        }
        return levels;
    }
    // An empty argument leaves the fixed words of the message, which match whatever the cause was.
    // This needs the placeholder to stand at one end of the text; in the middle, the joined words
    // would match no line.
    QStringList recordingErrors() { return logLines().filter(log_texts::kRecordingError.arg(QString())); }

    QTemporaryDir m_dir;
};

// The CSV cells of each row after the header, split at the commas (the note is not looked at).
std::vector<QStringList> rowCells(const QString& path) {
    QFile file(path);
    std::vector<QStringList> rows;
    // A file that cannot be opened gives no rows, which the caller's check of the row count then
    // reports.
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    file.readLine();
    while (!file.atEnd()) {
        // Commas inside the note split it as well, so only the cells ahead of it keep a fixed
        // index.
        rows.push_back(QString::fromUtf8(file.readLine()).split(','));
    }
    return rows;
}

// The recording holds what the unit reported, from the first tick on, while the window repeats its last
// good values (zeros before the first good tick).
TEST_F(FormRecordingTest, EachTickRecordsWhatTheUnitReportedWhileTheWindowShowsItsLastGoodValues) {
    unit.setLevels({1000, 1100, 1200, 1300});
    start(folder());
    struct Case {
        const char* name;
        QByteArray reply;
        TickStatus status;
        QStringList cells;
        std::uint8_t overLimitMask;
        LineWords shown;
    };
    const QStringList noLevels{"", "", "", ""};
    const std::vector<Case> cases{
        {"over the limit first",
         toBytes(encodeMeasurementFrame({5000, 1100, 1200, 1300})),
         TickStatus::OverLimit,
         {"5000", "1100", "1200", "1300"},
         0b0001,
         {0, 1100, 1200, 1300}},
        {"checksum error",
         toBytes(encodeMeasurementFrame({1010, 1110, 1210, 1310}, 1)),
         TickStatus::ChecksumError,
         noLevels,
         0,
         {0, 1100, 1200, 1300}},
        {"receive error", QByteArray(), TickStatus::ReceiveError, noLevels, 0, {0, 1100, 1200, 1300}},
        {"line 2 over the limit",
         toBytes(encodeMeasurementFrame({1001, 4096, 1201, 1301})),
         TickStatus::OverLimit,
         {"1001", "4096", "1201", "1301"},
         0b0010,
         {1001, 1100, 1201, 1301}},
        {"measured",
         toBytes(encodeMeasurementFrame({1002, 1102, 1202, 1302})),
         TickStatus::Measured,
         {"1002", "1102", "1202", "1302"},
         0,
         {1002, 1102, 1202, 1302}},
    };
    const TrendSeries& line2 = control<TrendChart>("Chart2")->measuredSeries();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // An empty reply makes the unit stay silent, which the tick records as a receive error.
        unit.scriptReply(CMD_MEASURE, cases[i].reply);
        form->Timer3Timer();
        EXPECT_EQ(shown(), cases[i].shown) << cases[i].name;
        // The chart follows the window, not the unit: in the fourth case its point is 1100,
        // although the recording holds 4096.
        EXPECT_EQ(line2.y(static_cast<int>(i)), cases[i].shown[1]) << cases[i].name;
    }
    control<QCheckBox>("CheckBox1")->setChecked(false);
    // The tick after the box is cleared must add no row, since the row count is compared with the
    // number of cases below.
    form->Timer3Timer();

    ASSERT_EQ(recordings().size(), 1);
    const QString path = QDir(folder()).filePath(recordings()[0]);
    const std::vector<QStringList> rows = rowCells(path);
    const Recording recording = loadRecordingFile(path);
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    ASSERT_EQ(rows.size(), cases.size());
    ASSERT_EQ(recording.ticks.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const RecordedTick& tick = recording.ticks[i];
        // The four level cells start at index 3. They are compared as text, so an empty cell is
        // told apart from a 0.
        EXPECT_EQ(rows[i].mid(3, kLineCount), c.cells) << c.name;
        EXPECT_EQ(tick.status, c.status) << c.name;
        EXPECT_EQ(tick.overLimitMask, c.overLimitMask) << c.name;
        // Rows without levels are left out here; their empty cells were already compared above.
        if (holdsLevels(c.status)) {
            for (int line = 0; line < kLineCount; ++line) {
                EXPECT_EQ(QString::number(tick.levels[line]), c.cells[line]) << c.name;
            }
        }
    }
    // Encoding the same levels without the extra argument gives the right checksum. The scripted
    // frame was built with an offset of 1, so the received one must be one higher, and the cast
    // lets 255 wrap to 0.
    const std::uint8_t right =
        decodeMeasurementFrame(encodeMeasurementFrame({1010, 1110, 1210, 1310}).data()).checksum;
    EXPECT_EQ(recording.ticks[1].computedChecksum, right);
    EXPECT_EQ(recording.ticks[1].receivedChecksum, static_cast<std::uint8_t>(right + 1));
    ASSERT_TRUE(recording.summary.facts);
    EXPECT_EQ(recording.summary.facts->port, unit.portName());
    ASSERT_TRUE(recording.summary.facts->settings);
    EXPECT_EQ(recording.summary.facts->settings->settings, unit.settings());
    EXPECT_TRUE(recordingErrors().isEmpty()) << "a recording that works says nothing";

    click("Button9");
    EXPECT_EQ(loadRecordingFile(path).ticks.size(), cases.size())
        << "clearing a chart never clears the recording";
}

// Each test numbers its samples from 1; the charts' points go on counting across the tests, and a chart's
// export still finds the tick behind each point.
TEST_F(FormRecordingTest, EachTestNumbersItsSamplesFromOne) {
    start(folder());
    for (const int ticks : {3, 2}) {
        // The box is already ticked in the first round, so this changes nothing there; in the
        // second it begins a new test.
        control<QCheckBox>("CheckBox1")->setChecked(true);
        for (int tick = 0; tick < ticks; ++tick) {
            form->Timer3Timer();
        }
        control<QCheckBox>("CheckBox1")->setChecked(false);
        form->Timer3Timer();
    }
    std::vector<std::vector<int>> recorded;
    for (const QString& name : recordings()) {
        std::vector<int> samples;
        for (const RecordedTick& tick : loadRecordingFile(QDir(folder()).filePath(name)).ticks) {
            samples.push_back(tick.sample);
        }
        recorded.push_back(samples);
    }
    // Two tests started within a second are told apart by a suffix, which may sort either way.
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::vector<int>>{{1, 2}, {1, 2, 3}}));

    const TrendSeries& line1 = control<TrendChart>("Chart1")->measuredSeries();
    ASSERT_EQ(line1.count(), 5);
    for (int i = 0; i < line1.count(); ++i) {
        EXPECT_EQ(line1.label(i), i) << "the charts count on across tests";
    }
    // The signal is emitted directly, as if the chart had asked for the export, and the file lands
    // at exportPath().
    emit control<TrendChart>("Chart1")->saveCsvRequested();
    std::vector<int> exported;
    for (const RecordedTick& tick : loadRecordingFile(exportPath()).ticks) {
        exported.push_back(tick.sample);
    }
    // The five points are labelled 0 to 4, yet the exported rows carry the numbers of their own
    // tests, so 1 follows 3.
    EXPECT_EQ(exported, (std::vector<int>{1, 2, 3, 1, 2}));
}

// A unit may hold values the window cannot edit; the recording's note keeps them as read, and its reader
// takes them.
TEST_F(FormRecordingTest, TheNoteKeepsSettingsTheWindowCannotEdit) {
    UnitSettings held = unit.settings();
    held.range[1] = 5000;
    held.frequencyCode = 150;
    held.intervalMinutes = 65535;
    // The unit must hold these values before start(), so that they are what the window reads and
    // puts in the note.
    unit.setSettings(held);
    start(folder());
    form->Timer3Timer();
    control<QCheckBox>("CheckBox1")->setChecked(false);
    form->Timer3Timer();

    ASSERT_EQ(recordings().size(), 1);
    const QString path = QDir(folder()).filePath(recordings()[0]);
    const Recording recording = loadRecordingFile(path);
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    ASSERT_TRUE(recording.summary.facts && recording.summary.facts->settings);
    EXPECT_EQ(recording.summary.facts->settings->settings, held);
    // The review window opens the same file and must find nothing to complain of either, so its
    // issues label stays hidden.
    const ReviewWindow::Opened review = ReviewWindow::open(path);
    ASSERT_TRUE(review.window) << review.error.toStdString();
    EXPECT_TRUE(review.window->issuesLabel()->isHidden());
}

// A recording that cannot be written is said once per test; the test itself goes on as before.
TEST_F(FormRecordingTest, ARecordingThatCannotBeWrittenIsLoggedOnceAndTheTestGoesOn) {
    // A plain file stands where a parent folder is needed, so the recordings folder cannot be
    // made. Unlike a missing permission, this stops a privileged user too.
    QFile blocker(m_dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    start(blocker.fileName() + "/recordings");
    for (int tick = 0; tick < 3; ++tick) {
        // The level changes with each tick, so a field left over from the tick before would be
        // noticed.
        unit.setLevels({static_cast<std::uint16_t>(1000 + tick), 1100, 1200, 1300});
        form->Timer3Timer();
        EXPECT_EQ(spinValue("SpinEdit19"), 1000 + tick);
    }
    EXPECT_EQ(recordingErrors().size(), 1);
    EXPECT_EQ(control<TrendChart>("Chart1")->measuredSeries().count(), 3);

    control<QCheckBox>("CheckBox1")->setChecked(false);
    form->Timer3Timer();
    control<QCheckBox>("CheckBox1")->setChecked(true);
    form->Timer3Timer();
    EXPECT_EQ(recordingErrors().size(), 2) << "a new test says it again";
}

// Each tick's row is on the disk before the next tick; a row the system could not put there is said once,
// as a failed write is, and the ticks go on.
TEST_F(FormRecordingTest, EachTicksRowIsSyncedAndAFailedSyncIsLoggedOnce) {
    std::vector<qint64> sizesAtSync;
    int failing = 0;
    // Both locals are captured by reference, so setting failing later reaches the window that is
    // already running. The size is asked for by file name, which counts what has been handed to
    // the system and not what still waits in a QFile buffer.
    start(folder(), [&](const QFile& file) {
        sizesAtSync.push_back(QFileInfo(file.fileName()).size());
        return failing;
    });
    for (std::size_t tick = 0; tick < 3; ++tick) {
        form->Timer3Timer();
        // Exactly one sync per tick: whatever is written ahead of the first row shares that row's
        // sync.
        ASSERT_EQ(sizesAtSync.size(), tick + 1) << "tick " << tick;
        ASSERT_EQ(recordings().size(), 1);
        // Equal sizes mean that the row was complete when the sync was asked for and that nothing
        // was written after it.
        EXPECT_EQ(sizesAtSync.back(), QFileInfo(QDir(folder()).filePath(recordings()[0])).size())
            << "tick " << tick;
    }
    const QString path = QDir(folder()).filePath(recordings()[0]);

    failing = EIO;
    for (int tick = 0; tick < 3; ++tick) {
        unit.setLevels({static_cast<std::uint16_t>(2000 + tick), 2100, 2200, 2300});
        form->Timer3Timer();
        EXPECT_EQ(spinValue("SpinEdit19"), 2000 + tick);
    }

    EXPECT_EQ(
        recordingErrors(),
        QStringList{log_texts::kRecordingError.arg(fileErrorText({FileError::Kind::Write, path, EIO}))});
    // Three good syncs and the failed one make four; the two later ticks ask for none.
    EXPECT_EQ(sizesAtSync.size(), 4u) << "nothing is tried after the failure";
    EXPECT_EQ(control<TrendChart>("Chart1")->measuredSeries().count(), 6);
}

// The disk fills in the middle of a test: the rows written so far stay readable, one line says why the
// rest is missing, and the ticks go on.
TEST_F(FormRecordingTest, ADiskThatFillsMidTestStopsOnlyTheRecording) {
    start(folder());
    for (int tick = 0; tick < 3; ++tick) {
        form->Timer3Timer();
    }
    ASSERT_EQ(recordings().size(), 1);
    const QString path = QDir(folder()).filePath(recordings()[0]);
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, much as a full disk would. It has to be ignored before
    // the limit is set.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only the soft limit is lowered, to the present size of the file, so the next byte already
    // fails. The hard limit stays as it was, so the old value can be put back without special
    // rights.
    full.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    for (int tick = 0; tick < 3; ++tick) {
        unit.setLevels({static_cast<std::uint16_t>(2000 + tick), 2100, 2200, 2300});
        form->Timer3Timer();
        EXPECT_EQ(spinValue("SpinEdit19"), 2000 + tick);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler returns after the limit is lifted, so no write can meet the limit while the
    // signal would still end the process.
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(recordingErrors().size(), 1);
    const Recording recording = loadRecordingFile(path);
    // The limit fell exactly at the end of the third row, so no piece of a fourth is left behind
    // to be reported as an issue.
    EXPECT_EQ(recording.ticks.size(), 3u);
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    EXPECT_EQ(control<TrendChart>("Chart1")->measuredSeries().count(), 6);
}

// The recordings folder goes in the middle of a test: one line names the lost file, and the ticks from
// then on are recorded in a new file in the folder made again, or, where it cannot be made, not at all.
TEST_F(FormRecordingTest, ARecordingWhoseFileGoesSaysSoOnceAndGoesOnInANewFile) {
    struct Case {
        const char* name;
        bool folderBlocked;
    };
    for (const Case& c : {Case{"folder deleted", false}, Case{"folder cannot be made again", true}}) {
        SCOPED_TRACE(c.name);
        // The window of the case before has to go first, as both cases use the same unit.
        form.reset();
        const QString caseFolder = m_dir.filePath(QString::fromLatin1(c.name));
        start(caseFolder);
        for (int tick = 0; tick < 2; ++tick) {
            form->Timer3Timer();
        }
        const QStringList before = QDir(caseFolder).entryList({"*.csv"}, QDir::Files);
        ASSERT_EQ(before.size(), 1);
        const QString lost = QDir(caseFolder).filePath(before[0]);
        // On Linux an open file can be removed and still be written to without an error, so a
        // write that succeeds does not prove that the recording still exists.
        ASSERT_TRUE(QDir(caseFolder).removeRecursively());
        if (c.folderBlocked) {
            // The file takes the folder's own name and stays there after the QFile closes at the
            // end of this block.
            QFile blocker(caseFolder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }

        const std::vector<LineWords> later{
            {2000, 2100, 2200, 2300}, {2001, 2101, 2201, 2301}, {2002, 2102, 2202, 2302}};
        for (const LineWords& levels : later) {
            unit.setLevels(levels);
            form->Timer3Timer();
            EXPECT_EQ(shown(), levels) << "the test goes on";
        }
        // One line in either case: where the folder cannot be made again, the attempts of the
        // later ticks add no more.
        ASSERT_EQ(recordingErrors().size(), 1) << logLines().join('\n').toStdString();
        if (c.folderBlocked) {
            EXPECT_TRUE(recordingErrors()[0].contains(caseFolder)) << recordingErrors()[0].toStdString();
            continue;
        }
        EXPECT_TRUE(recordingErrors()[0].contains(lost)) << recordingErrors()[0].toStdString();
        const QStringList after = QDir(caseFolder).entryList({"*.csv"}, QDir::Files);
        ASSERT_EQ(after.size(), 1);
        const Recording recording = loadRecordingFile(QDir(caseFolder).filePath(after[0]));
        EXPECT_TRUE(recording.summary.issues.empty())
            << issueTexts(recording.summary).join('\n').toStdString();
        // All three later ticks are in the new file, the one that found the old file gone
        // included, so no tick is dropped at the change.
        ASSERT_EQ(recording.ticks.size(), later.size());
        for (std::size_t i = 0; i < later.size(); ++i) {
            EXPECT_EQ(recording.ticks[i].levels, later[i]) << i;
            EXPECT_EQ(recording.ticks[i].sample, recording.ticks[0].sample + static_cast<int>(i)) << i;
        }
        // Two ticks went into the lost file, so the new one cannot begin at 1.
        EXPECT_GT(recording.ticks[0].sample, 1) << "sample numbers go on";
        // The new file carries its own note, so it can be understood without the lost one.
        ASSERT_TRUE(recording.summary.facts);
        EXPECT_EQ(recording.summary.facts->port, unit.portName());
    }
}

// The window killed outright in the middle of a test: every tick it had shown is in the recording, and
// the file reads.
TEST_F(FormRecordingTest, EveryTickShownBeforeAKillIsInTheRecording) {
    // Moving levels make the ticks differ, so a row compared with the wrong line would stand out.
    unit.setDrifting(true);
    QProcess ticker;
    // The window runs in a process of its own, because the kill would otherwise end the test
    // program.
    ticker.start(QStringLiteral(FORM_TICKER_PATH), {unit.portName(), folder()});
    ASSERT_TRUE(ticker.waitForStarted());
    QList<QByteArray> lines;
    QByteArray pending;
    // A read may stop in the middle of a line. Whole lines are moved to the list, and the rest
    // waits in pending for the next piece.
    while (lines.size() < kTicksBeforeKill && ticker.waitForReadyRead(kChildLimitMs)) {
        pending += ticker.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            lines.append(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    ASSERT_GE(lines.size(), kTicksBeforeKill) << ticker.readAllStandardError().toStdString();
    // SIGKILL cannot be caught, so the child gets no chance to flush or close its file.
    ASSERT_EQ(::kill(static_cast<pid_t>(ticker.processId()), SIGKILL), 0);
    ASSERT_TRUE(ticker.waitForFinished(kChildLimitMs));
    // The child may have printed more between the last read and the kill; those ticks were shown
    // too and are held to the same rule.
    pending += ticker.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n')) {
        // A line holds the sample number and four levels, so it has four spaces; pieces with fewer
        // are left out.
        if (line.count(' ') == kLineCount) {
            lines.append(line);
        }
    }

    ASSERT_EQ(recordings().size(), 1);
    const Recording recording = loadRecordingFile(QDir(folder()).filePath(recordings()[0]));
    EXPECT_LE(recording.summary.issues.size(), 1u) << "at most the row in flight is cut";
    // There may be more rows than lines, as a tick can be recorded and the child killed before it
    // prints.
    ASSERT_GE(recording.ticks.size(), static_cast<std::size_t>(lines.size()));
    for (const QByteArray& line : lines) {
        const QList<QByteArray> cells = line.split(' ');
        const int sample = cells[0].toInt();
        ASSERT_GE(sample, 1) << line.toStdString();
        ASSERT_LE(sample, static_cast<int>(recording.ticks.size())) << line.toStdString();
        // Samples count from 1 without gaps, so sample 15 is found at index 14; the check below
        // confirms it.
        const RecordedTick& tick = recording.ticks[static_cast<std::size_t>(sample - 1)];
        EXPECT_EQ(tick.sample, sample);
        for (int lineIndex = 0; lineIndex < kLineCount; ++lineIndex) {
            // Cell 0 is the sample number, so the level of line index 0 is in cell 1.
            EXPECT_EQ(tick.levels[lineIndex], cells[lineIndex + 1].toInt()) << line.toStdString();
        }
    }
}

}  // namespace
