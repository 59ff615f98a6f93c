/*
 * Drives the window's file actions (writing with a backup, saving and loading settings, exporting
 * charts, opening recordings) against a simulated unit, with the file dialogs replaced by a
 * function that answers at once. A test prepares the unit and the folders, calls start(), which
 * has the form read the unit, then acts through buttons, chart signals or direct calls of the
 * timer handlers, so it waits for no timer. Results are read from the log, the fields, the files
 * on disk and what the unit holds. The answer in m_chosen has to be set before the action that
 * opens a dialog. The last test stands apart: it runs the real dialog and answers it from a timer.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "dated_file.h"
#include "english_issues.h"
#include "file_choice.h"
#include "file_error_text.h"
#include "form_fixture.h"
#include "log_texts.h"
#include "protocol.h"
#include "recording_reader.h"
#include "settings_file.h"
#include "trend_chart.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// How the window names line 2's range in the log.
const QString kLine2Range = QStringLiteral("Линия2, Диапазон контроля");

// A window whose file dialogs answer at once with a name in a scratch folder.
class FormFilesTest : public FormFixture {
protected:
    // Without an argument the form is offered the simulated unit's port. An empty list is a
    // different case: it offers no port at all, so the form comes up without having read a unit.
    void start(std::optional<QStringList> ports = std::nullopt) {
        FormOptions options;
        if (ports) {
            // The list is copied into the function, because the parameter is gone once start() has
            // returned.
            options.ports = [ports = *ports] { return ports; };
        } else {
            options.ports = [this] { return QStringList{unit.portName()}; };
        }
        options.backupsFolder = backupsFolder();
        options.recordingsFolder = recordingsFolder();
        options.earlierRecordingsFolder = earlierRecordingsFolder();
        // Notes each request and reads m_chosen at the moment of the call, so a test can change
        // the answer between two dialogs of the same form.
        options.chooseFile = [this](QWidget*, const FileRequest& request) {
            choices.push_back(request.choice);
            requests.push_back(request);
            return m_chosen;
        };
        form = std::make_unique<TForm1>(options);
        form->FormCreate();
    }

    // Sets the path only and creates nothing: a test that loads has to write the file first.
    void answerDialogsWith(const QString& fileName) { m_chosen = m_dir.filePath(fileName); }
    // start() copies this path into the options, so a test that wants another folder sets
    // m_backups before it.
    QString backupsFolder() const { return m_backups.isEmpty() ? m_dir.filePath("backups") : m_backups; }
    QString recordingsFolder() const { return m_dir.filePath("recordings"); }
    QString earlierRecordingsFolder() const { return m_dir.filePath("earlier-recordings"); }
    // A folder that does not exist lists as empty, so a write without a backup shows as a count of
    // 0.
    QStringList backups() const { return QDir(backupsFolder()).entryList(QDir::Files, QDir::Name); }
    QString chosen() const { return m_chosen; }

    QTemporaryDir m_dir;
    QString m_chosen;
    QString m_backups;
    // Both lists grow by one entry per dialog. Tests clear them before an action to count that
    // action's dialogs, and an empty list proves that none was opened.
    std::vector<FileChoice> choices;
    std::vector<FileRequest> requests;
};

// What the re-read after a write finds: the unit as it answers then, the fields set before "Запись", and the
// log after "Найдено Устройство".
struct WriteVerdictCase {
    const char* name;
    std::vector<std::pair<const char*, int>> fields;
    // Changes the settings the unit answers the re-read with from those it held at the start; none: it
    // answers with what it was sent.
    std::function<void(UnitSettings&)> heldAfter;
    // A function and not a list, since an expected line may quote a value the unit held at the
    // start, which is known only when the test runs.
    std::function<QStringList(const UnitSettings& atStart)> log;
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure instead of
// the bytes of the struct.
void PrintTo(const WriteVerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class FormWriteVerdictTest : public FormFilesTest, public ::testing::WithParamInterface<WriteVerdictCase> {};

TEST_P(FormWriteVerdictTest, TheReReadSaysWhatTheUnitKept) {
    start();
    // Copied before the write, because the simulated unit takes over what it is sent and the old
    // values would be lost.
    const UnitSettings atStart = unit.settings();
    for (const auto& [field, value] : GetParam().fields) {
        setSpinValue(field, value);
    }
    if (GetParam().heldAfter) {
        // Starts from the old settings, so a field that was written but is not set by heldAfter
        // comes back with its old value, as from a unit that ignored it.
        UnitSettings held = atStart;
        GetParam().heldAfter(held);
        // Scripted after the first read, so it answers the re-read.
        unit.scriptReply(CMD_READ_SETTINGS, settingsReplyBytes(held));
    }
    click("Button5");
    // Runs the re-read now instead of waiting for the timer that follows a write.
    form->Timer1Timer();
    EXPECT_EQ(logLines().mid(1), GetParam().log(atStart));
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, FormWriteVerdictTest,
    ::testing::Values(
        WriteVerdictCase{"Kept",
                         {{"SpinEdit2", 777}},
                         {},
                         [](const UnitSettings&) { return QStringList{log_texts::kSettingsVerified}; }},
        // Only the interval went back to what the unit held: it alone is named.
        WriteVerdictCase{"OneSettingNotKept",
                         {{"SpinEdit1", 9}, {"SpinEdit7", 1234}},
                         [](UnitSettings& held) { held.shortCircuit[1] = 1234; },
                         [](const UnitSettings& atStart) {
                             // Sent were 9 and 1234, and the answer holds the old interval and
                             // 1234, so a single difference follows the verdict. The arguments go
                             // in order: the setting's name, the value sent, the value held.
                             return QStringList{
                                 log_texts::kSettingsNotKept,
                                 log_texts::kSettingDifference.arg(QStringLiteral("Интервал измерения (Мин)"))
                                     .arg(9)
                                     .arg(atStart.intervalMinutes)};
                         }},
        // The field showed the unit's 5000 clamped to its maximum and that went out; a unit still holding
        // 5000 ignored the write.
        WriteVerdictCase{
            "AClampedValueComparedRaw",
            {{"SpinEdit5", kMaxSettingValue}},
            [](UnitSettings& held) { held.range[1] = 5000; },
            [](const UnitSettings&) {
                // The re-read brings 5000, which the field cannot show, hence the first line. The
                // verdict then compares the 4096 sent with the raw 5000; compared with the clamped
                // field it would be 4096 against 4096, and the ignored write would pass as kept.
                return QStringList{
                    log_texts::kValueBeyondField.arg(kLine2Range).arg(5000).arg(kMaxSettingValue),
                    log_texts::kSettingsNotKept,
                    log_texts::kSettingDifference.arg(kLine2Range).arg(kMaxSettingValue).arg(5000)};
            }},
        WriteVerdictCase{"ALineSettingNamesItsLine",
                         {{"SpinEdit5", 600}},
                         [](UnitSettings& held) { held.range[1] = 650; },
                         [](const UnitSettings&) {
                             return QStringList{
                                 log_texts::kSettingsNotKept,
                                 log_texts::kSettingDifference.arg(kLine2Range).arg(600).arg(650)};
                         }}),
    [](const ::testing::TestParamInfo<WriteVerdictCase>& info) { return info.param.name; });

// The simulated unit's own fault, not a scripted reply: it keeps its interval and takes the rest.
TEST_F(FormFilesTest, AUnitKeepingItsIntervalTakesTheRest) {
    sim::Faults faults;
    faults.keepsOldInterval = true;
    unit.setFaults(faults);
    start();
    // Has to differ from the interval held: with the same number, a unit that keeps its own could
    // not be told from one that took the new one.
    setSpinValue("SpinEdit1", unit.settings().intervalMinutes + 4);
    setSpinValue("SpinEdit7", 1234);
    click("Button5");
    form->Timer1Timer();
    // value() gives an empty string when the log is too short, so the check fails without reading
    // past the end of the list.
    EXPECT_EQ(logLines().value(1), log_texts::kSettingsNotKept);
    EXPECT_EQ(unit.settings().shortCircuit[1], 1234) << "the rest was kept";
}

// Before "Запись" sends anything, what the unit held is kept as a settings file that Ctrl+O restores.
TEST_F(FormFilesTest, AWriteIsPrecededByABackupThatCtrlORestores) {
    unit.setSettings(distinctSettings());
    // Four different numbers, so that two lines swapped on the way into the file would show.
    unit.setCalibration({2001, 2002, 2003, 2004});
    start();
    const QString port = unit.portName();
    setSpinValue("SpinEdit2", 999);
    click("Button5");
    form->Timer1Timer();
    // The write must really have replaced the 101 with 999, or finding the old value in the backup
    // would prove nothing.
    ASSERT_EQ(unit.settings().range[0], 999);

    const QStringList written = backups();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].startsWith("backup-")) << written[0].toStdString();
    QString device = port;
    // Drops "/dev/" and turns the remaining slashes into underscores, since a file name cannot
    // hold them: /dev/pts/3 becomes pts_3.
    device.remove(0, 5).replace('/', '_');
    EXPECT_TRUE(written[0].endsWith("-" + device + ".json")) << written[0].toStdString();
    QFile file(QDir(backupsFolder()).filePath(written[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SettingsFileParse parsed = parseSettingsFile(file.readAll());
    // Stops the test on a file that does not parse, because parsed.file is dereferenced from here
    // on.
    ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
    // The field already showed 999 when the button was clicked, yet the file has the 101 the unit
    // held: the backup is made from what was read and not from the fields.
    EXPECT_EQ(parsed.file->settings, distinctSettings());
    EXPECT_EQ(parsed.file->calibration, (LineWords{2001, 2002, 2003, 2004}));
    ASSERT_TRUE(parsed.file->backup);
    EXPECT_EQ(parsed.file->backup->value("port").toString(), port);
    EXPECT_EQ(parsed.file->backup->value("written").toObject().value("lines").toArray()[0].toObject().value(
                  "range"),
              999);
    EXPECT_FALSE(parsed.file->backup->value("time").toString().isEmpty());

    m_chosen = file.fileName();
    form->loadSettingsFromFile();
    EXPECT_EQ(spinValue("SpinEdit2"), 101);
    EXPECT_EQ(spinValue("SpinEdit1"), 300);
    // Loading has filled the fields only; it takes this second write to bring the old values back
    // to the unit.
    click("Button5");
    form->Timer1Timer();
    EXPECT_EQ(unit.settings(), distinctSettings()) << "the unit holds what it held before";
}

// A backup that cannot be saved is said when the write starts and again when it is over, in the window's
// words; the write goes on.
TEST_F(FormFilesTest, ABackupThatCannotBeSavedIsSaidAgainWhenTheWriteIsOver) {
    // A plain file stands where a folder is needed, so nothing can be created below it. Unlike a
    // folder without write permission, this also stops a test run as root.
    QFile blocker(m_dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    m_backups = blocker.fileName() + "/backups";
    // Built with the same fileErrorText() the window's words come from, so the system's text for
    // ENOTDIR need not be spelled out here.
    const QString failed = log_texts::kBackupError.arg(
        fileErrorText(FileError{FileError::Kind::CreateFolder, m_backups, ENOTDIR}));
    struct Case {
        const char* name;
        bool unitKeepsOldInterval;
        QStringList afterTheReRead;
    };
    const std::vector<Case> cases{
        {"kept", false, {log_texts::kSettingsVerified}},
        {"not kept",
         true,
         {log_texts::kSettingsNotKept,
          log_texts::kSettingDifference.arg(QStringLiteral("Интервал измерения (Мин)")).arg(9).arg(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Faults faults;
        faults.keepsOldInterval = c.unitKeepsOldInterval;
        unit.setFaults(faults);
        UnitSettings held = unit.settings();
        // The unit outlives the form and holds 9 after the first case. Without going back to 5,
        // the second case would send 9 to a unit that keeps 9, and there would be no difference to
        // report.
        held.intervalMinutes = 5;
        unit.setSettings(held);
        // start() constructs the new form before its assignment destroys the old one; the reset
        // keeps the two from existing side by side.
        form.reset();
        start();
        setSpinValue("SpinEdit1", 9);
        setSpinValue("SpinEdit2", 321);

        click("Button5");
        EXPECT_EQ(logLines().mid(1), (QStringList{log_texts::kPleaseWait, failed}));
        form->Timer1Timer();

        // The line asking to wait is gone and the backup's error stands once, after the verdict,
        // so it is the last thing the operator reads.
        EXPECT_EQ(logLines(), QStringList{log_texts::kFound} + c.afterTheReRead + QStringList{failed});
        EXPECT_EQ(unit.settings().range[0], 321);
    }
}

TEST_F(FormFilesTest, SavesTheSettingsShown) {
    unit.setSettings(distinctSettings());
    unit.setCalibration({2001, 2002, 2003, 2004});
    start();
    answerDialogsWith(QStringLiteral("unit.json"));

    form->saveSettingsToFile();

    // One dialog, and it was the one for saving settings.
    EXPECT_EQ(choices, std::vector<FileChoice>{FileChoice::SaveSettings});
    EXPECT_EQ(logLines().last(), log_texts::kSettingsSaved.arg(chosen()));
    QFile file(chosen());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SettingsFileParse parsed = parseSettingsFile(file.readAll());
    ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
    EXPECT_EQ(parsed.file->settings, distinctSettings());
    EXPECT_EQ(parsed.file->calibration, (LineWords{2001, 2002, 2003, 2004}));
}

TEST_F(FormFilesTest, SavingBeforeAReadSaysThereIsNothingToSave) {
    start(QStringList{});
    answerDialogsWith(QStringLiteral("unit.json"));
    form->saveSettingsToFile();
    // The refusal comes before the dialog: the operator is not asked for a name when there is
    // nothing to put under it.
    EXPECT_TRUE(choices.empty());
    // The text filled with an empty reason is the beginning of the message, so the check holds
    // whatever the reason says.
    EXPECT_TRUE(logLines().last().startsWith(log_texts::kSettingsFileError.arg(QString())));
    EXPECT_FALSE(QFile::exists(chosen()));
}

TEST_F(FormFilesTest, LoadsAFileIntoTheFieldsWithoutWriting) {
    // With no port nothing has been read from a unit, so the values checked below can have come
    // only from the file.
    start(QStringList{});
    answerDialogsWith(QStringLiteral("saved.json"));
    QFile file(chosen());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(serializeSettingsFile({distinctSettings(), std::nullopt}));
    // Closing flushes QFile's buffer; the form opens the same path next and could otherwise find
    // it empty.
    file.close();

    form->loadSettingsFromFile();

    EXPECT_EQ(logLines().last(), log_texts::kSettingsLoaded.arg(chosen()));
    EXPECT_EQ(spinValue("SpinEdit1"), 300);
    EXPECT_EQ(spinValue("SpinEdit2"), 101);
    EXPECT_EQ(spinValue("SpinEdit4"), 301);
    EXPECT_EQ(spinValue("SpinEdit13"), 304);
    EXPECT_EQ(control<QSlider>("TrackBar1")->value(), 10);
    EXPECT_TRUE(control<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_FALSE(hidden("SpinEdit2"));
    EXPECT_TRUE(enabled("Button5"));
    EXPECT_TRUE(unit.receivedBytes().isEmpty());
}

TEST_F(FormFilesTest, ABadFileChangesNothing) {
    start();
    const int before = spinValue("SpinEdit2");
    answerDialogsWith(QStringLiteral("bad.json"));
    QFile file(chosen());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes = serializeSettingsFile({distinctSettings(), std::nullopt});
    const QByteArray beyondTheFields = QByteArray::number(kMaxSettingValue + 1);
    bytes.replace("101", beyondTheFields);
    file.write(bytes);
    file.close();

    form->loadSettingsFromFile();

    EXPECT_EQ(logLines().last(), "Ошибка файла настроек: \"lines[0].range\" = 4097, вне 0..4096");
    EXPECT_EQ(spinValue("SpinEdit2"), before);
}

// A loaded file enables "Запись": not while the test locks it, nor between a write and its re-read.
TEST_F(FormFilesTest, LoadingIsRefusedWhileTheTestRunsOrAWriteWaitsForItsReRead) {
    // `before` brings the window into the state that refuses a load, and `reason` is what the log
    // has to give for it.
    struct Case {
        const char* name;
        std::function<void()> before;
        QString reason;
    };
    const std::vector<Case> cases{
        {"test on",
         [this] {
             control<QCheckBox>("CheckBox1")->setChecked(true);
             form->Timer3Timer();
         },
         log_texts::kFileNotLoadedDuringTest},
        {"write waiting", [this] { click("Button5"); }, log_texts::kFileNotLoadedDuringWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        start();
        // The write must be on offer first, so that finding it locked further down is the work of
        // the state and not of a failed start.
        ASSERT_TRUE(enabled("Button5"));
        answerDialogsWith(QStringLiteral("saved.json"));
        QFile file(chosen());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A valid file, so only the window's state can be the cause of the refusal.
        file.write(serializeSettingsFile({distinctSettings(), std::nullopt}));
        file.close();
        c.before();
        // Noted after before(), which may itself lock or hide controls; what is compared later is
        // the effect of the attempt to load alone.
        const int before = spinValue("SpinEdit2");
        const bool writeOffered = enabled("Button5");
        const bool fieldsHidden = hidden("SpinEdit2");
        choices.clear();

        form->loadSettingsFromFile();

        EXPECT_EQ(logLines().last(), log_texts::kSettingsFileError.arg(c.reason));
        EXPECT_TRUE(choices.empty()) << "no dialog";
        EXPECT_EQ(spinValue("SpinEdit2"), before);
        EXPECT_EQ(enabled("Button5"), writeOffered);
        EXPECT_FALSE(writeOffered);
        EXPECT_EQ(hidden("SpinEdit2"), fieldsHidden);
    }
}

TEST_F(FormFilesTest, AnEndlessFileIsRefused) {
    start();
    const int before = spinValue("SpinEdit2");
    // The device yields zeros without end and reports a size of 0, so a check of the file's size
    // would let it in. Only a limit on the bytes actually read, 64 KiB here, ends the load.
    m_chosen = QStringLiteral("/dev/zero");

    form->loadSettingsFromFile();

    EXPECT_EQ(logLines().last(),
              "Ошибка файла настроек: больше 64 КиБ: файл настроек не бывает таким большим");
    EXPECT_EQ(spinValue("SpinEdit2"), before);
}

TEST_F(FormFilesTest, ExportsAChartsWholeHistoryAfterAClear) {
    unit.setCalibration({2001, 2002, 2003, 2004});
    unit.setLevels({1500, 1600, 1700, 1800});
    start();
    control<QCheckBox>("CheckBox1")->setChecked(true);
    // Each direct call is one tick of the running test, so the charts get exactly 3 samples here.
    for (int tick = 0; tick < 3; ++tick) {
        form->Timer3Timer();
    }
    // Empties the first chart alone. Ticks 1 to 3 leave it while the count of samples runs on, so
    // its export holds samples 4 and 5, and that of the second chart, further down, all 5.
    click("Button9");
    for (int tick = 0; tick < 2; ++tick) {
        form->Timer3Timer();
    }
    answerDialogsWith(QStringLiteral("line1.csv"));

    emit control<TrendChart>("Chart1")->saveCsvRequested();

    EXPECT_EQ(logLines().last(), log_texts::kChartSaved.arg(chosen()));
    // The export is a recording: the same reader reads it, with times and statuses.
    const Recording first = loadRecordingFile(chosen());
    EXPECT_TRUE(first.summary.issues.empty()) << issueTexts(first.summary).join('\n').toStdString();
    ASSERT_EQ(first.ticks.size(), 2u);
    EXPECT_EQ(first.ticks[0].sample, 4);
    EXPECT_EQ(first.ticks[1].sample, 5);
    for (const RecordedTick& tick : first.ticks) {
        EXPECT_EQ(tick.status, TickStatus::Measured);
        EXPECT_EQ(tick.levels, (LineWords{1500, 1600, 1700, 1800}));
        EXPECT_EQ(tick.calibration, (LineWords{2001, 2002, 2003, 2004}));
    }
    // Equal times are allowed, because two ticks called one after the other can fall in the same
    // millisecond.
    EXPECT_LE(first.ticks[0].timeMs, first.ticks[1].timeMs);
    ASSERT_TRUE(first.summary.facts);
    EXPECT_EQ(first.summary.facts->port, unit.portName());

    answerDialogsWith(QStringLiteral("line2.csv"));
    emit control<TrendChart>("Chart2")->saveCsvRequested();
    EXPECT_EQ(loadRecordingFile(chosen()).ticks.size(), 5u);
}

TEST_F(FormFilesTest, ExportsAChartAsDrawn) {
    start();
    answerDialogsWith(QStringLiteral("line3.png"));
    emit control<TrendChart>("Chart3")->savePngRequested();
    EXPECT_EQ(logLines().last(), log_texts::kChartSaved.arg(chosen()));
    const QImage image(chosen());
    // A file that cannot be decoded gives a null QImage of size 0 × 0, so this also shows that the
    // picture is readable.
    EXPECT_EQ(image.size(), QSize(280, 237));
}

TEST_F(FormFilesTest, AFailedExportIsReported) {
    start();
    // The folder is missing, so the file cannot be opened for writing.
    m_chosen = m_dir.filePath(QStringLiteral("no-such-folder/line.csv"));
    emit control<TrendChart>("Chart1")->saveCsvRequested();
    EXPECT_TRUE(logLines().last().startsWith(log_texts::kChartSaveError.arg(QString())));
}

// Each dialog starts where its files are: a recording among the recordings, Ctrl+O and Ctrl+S where
// either went last (the backups the first time), a chart's export beside the recordings under a dated
// name with its line.
TEST_F(FormFilesTest, DialogsStartWhereTheFilesAre) {
    start();
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    const QString further = m_dir.filePath(QStringLiteral("further"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(further));
    QFile saved(QDir(elsewhere).filePath(QStringLiteral("saved.json")));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write(serializeSettingsFile({distinctSettings(), std::nullopt}));
    saved.close();
    // A chart's name holds the moment of the save: one of the seconds around it.
    const auto dated = [](const QString& tail, const QDateTime& before) {
        QStringList names;
        for (const QDateTime& time : {before, QDateTime::currentDateTime()}) {
            DatedName name;
            name.stem = QStringLiteral("chart");
            name.time = time;
            name.tail = tail;
            names.append(name.forAttempt(1));
        }
        return names;
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        // What the dialog answers; empty for a cancel.
        QString answer;
        FileChoice choice;
        QString folder;
        QString tail;
    };
    // The order matters, as one form goes through all the cases and remembers the folder from one
    // to the next. The cancelled Ctrl+O changes nothing, so Ctrl+S still starts at the backups;
    // its answer moves the next Ctrl+O to `elsewhere`. That one answers with x.json, which does
    // not exist, and still moves the following Ctrl+S to `further`: the folder counts as soon as a
    // name is chosen, whether or not the load succeeds.
    const std::vector<Case> cases{
        {"open recording", [this] { emit control<TrendChart>("Chart1")->openRecordingRequested(); },
         QString(), FileChoice::OpenRecording, recordingsFolder(), QString()},
        {"Ctrl+O, first", [this] { form->loadSettingsFromFile(); }, QString(), FileChoice::OpenSettings,
         backupsFolder(), QString()},
        {"Ctrl+S, none chosen yet", [this] { form->saveSettingsToFile(); }, saved.fileName(),
         FileChoice::SaveSettings, backupsFolder(), QString()},
        {"Ctrl+O after Ctrl+S", [this] { form->loadSettingsFromFile(); },
         QDir(further).filePath(QStringLiteral("x.json")), FileChoice::OpenSettings, elsewhere, QString()},
        {"Ctrl+S after Ctrl+O", [this] { form->saveSettingsToFile(); }, QString(), FileChoice::SaveSettings,
         further, QString()},
        {"CSV of line 2", [this] { emit control<TrendChart>("Chart2")->saveCsvRequested(); }, QString(),
         FileChoice::SaveChartCsv, recordingsFolder(), QStringLiteral("-line2.csv")},
        {"PNG of line 4", [this] { emit control<TrendChart>("Chart4")->savePngRequested(); }, QString(),
         FileChoice::SaveChartPng, recordingsFolder(), QStringLiteral("-line4.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        m_chosen = c.answer;
        const QDateTime before = QDateTime::currentDateTime();
        c.open();
        // Ends the test if no dialog came, since the checks below index the first request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].choice, c.choice);
        EXPECT_EQ(requests[0].folder, c.folder);
        // No tail means that the dialog has to open without a proposed name.
        if (c.tail.isEmpty()) {
            EXPECT_EQ(requests[0].proposedName, QString());
        } else {
            EXPECT_TRUE(dated(c.tail, before).contains(requests[0].proposedName))
                << requests[0].proposedName.toStdString();
        }
    }
}

// Recordings an earlier version kept elsewhere are found while the recordings folder holds none.
TEST_F(FormFilesTest, OpenRecordingFindsTheEarlierRecordings) {
    // Built once, before the folders are filled, so the form has to look at them anew each time
    // the dialog opens.
    start();
    // The files each folder holds; none when the folder is not there.
    struct Case {
        const char* name;
        std::optional<QStringList> recordings;
        std::optional<QStringList> earlier;
        QString folder;
    };
    const QStringList aRecording{QStringLiteral("test-2026-12-14_11-00-05Z.csv")};
    // With files in both, the recordings folder wins. A folder holding just notes.txt does not
    // count as having recordings, so the last case stays with the recordings folder even though
    // that one is missing.
    const std::vector<Case> cases{
        {"neither folder there", std::nullopt, std::nullopt, recordingsFolder()},
        {"only the earlier folder there", std::nullopt, aRecording, earlierRecordingsFolder()},
        {"the recordings folder empty", QStringList{}, aRecording, earlierRecordingsFolder()},
        {"recordings in both", QStringList{QStringLiteral("test-2027-01-02_08-00-00Z.csv")}, aRecording,
         recordingsFolder()},
        {"no recording in the earlier folder", std::nullopt, QStringList{QStringLiteral("notes.txt")},
         recordingsFolder()},
    };
    // Without a list the folder is removed and stays away; an empty list leaves it there with
    // nothing in it. The ASSERTs end only this function, not the test that calls it.
    const auto fill = [](const QString& folder, const std::optional<QStringList>& files) {
        // Clears what the previous case left, which would otherwise count as recordings here.
        QDir(folder).removeRecursively();
        if (!files) {
            return;
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : *files) {
            // Opened and closed without content: the choice of folder goes by the names.
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(recordingsFolder(), c.recordings);
        fill(earlierRecordingsFolder(), c.earlier);
        requests.clear();
        emit control<TrendChart>("Chart1")->openRecordingRequested();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].choice, FileChoice::OpenRecording);
        EXPECT_EQ(requests[0].folder, c.folder);
    }
}

// A name typed without the file's extension gets it; one that has it, in any case, keeps it. The log
// says where the file went, by its whole path.
TEST_F(FormFilesTest, ASavedNameGetsItsExtensionAndTheLogItsWholePath) {
    start();
    control<QCheckBox>("CheckBox1")->setChecked(true);
    // One tick, so that the chart has a sample to export.
    form->Timer3Timer();
    struct Case {
        const char* typed;
        std::function<void()> save;
        const char* written;
        // A reference, so it may be bound only to a string that outlives the list, as the
        // log_texts constants do and a temporary would not.
        const QString& text;
    };
    const auto settings = [this] { form->saveSettingsToFile(); };
    const auto csv = [this] { emit control<TrendChart>("Chart1")->saveCsvRequested(); };
    const auto png = [this] { emit control<TrendChart>("Chart1")->savePngRequested(); };
    // A different extension is kept and the right one added after it: picture.csv saved as a
    // picture becomes picture.csv.png.
    const std::vector<Case> cases{
        {"unit", settings, "unit.json", log_texts::kSettingsSaved},
        {"UNIT.JSON", settings, "UNIT.JSON", log_texts::kSettingsSaved},
        {"line", csv, "line.csv", log_texts::kChartSaved},
        {"LINE.Csv", csv, "LINE.Csv", log_texts::kChartSaved},
        {"picture", png, "picture.png", log_texts::kChartSaved},
        {"PICTURE.PNG", png, "PICTURE.PNG", log_texts::kChartSaved},
        {"picture.csv", png, "picture.csv.png", log_texts::kChartSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answerDialogsWith(QString::fromUtf8(c.typed));
        c.save();
        const QString written = m_dir.filePath(QString::fromUtf8(c.written));
        EXPECT_TRUE(QFile::exists(written));
        // The log shows the path with the platform's separators: unchanged on Linux, with
        // backslashes on Windows.
        EXPECT_EQ(logLines().last(), c.text.arg(QDir::toNativeSeparators(written)));
        // Where an extension was added, no file may be left under the bare name that was typed.
        if (written != chosen()) {
            EXPECT_FALSE(QFile::exists(chosen()));
        }
    }
}

// The system's own save dialog (Qt's, offscreen): a name typed without its extension gets it there, so
// the dialog asks before replacing that file, and a "no" keeps it.
TEST(StandardFileDialogTest, ANameTypedWithoutItsExtensionIsNotReplacedUnasked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("picture.png"));
    // An empty file is enough: its being there is what makes the dialog ask.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bool askedToReplace = false;
    // The answers' timers end with the test.
    QObject answering;
    // Answers the dialogs as they come: the file dialog with the bare name, the question with "no", then
    // the file dialog, shown again, by cancelling it.
    std::function<void()> answer = [&] {
        // Asked for first: answering may open the next dialog and wait in it.
        QTimer::singleShot(50, &answering, answer);
        // Null while no dialog is up; both casts then give null and this round does nothing but
        // leave the next one scheduled.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            // The question has to name picture.png although only "picture" was typed, which shows
            // that the extension was added before the dialog looked for an existing file.
            askedToReplace = question->text().contains(QStringLiteral("picture.png"));
            question->button(QMessageBox::No)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Tells the two showings of the file dialog apart: before the question it gets the
            // name, after it the cancel that ends the call.
            if (askedToReplace) {
                dialog->reject();
            } else {
                // This is the name field of Qt's own dialog, found by its object name; a native
                // dialog has no such child widget.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("picture"));
                // Called by name through the meta-object, because QFileDialog declares accept()
                // protected.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        }
    };
    // Scheduled before the call below, which does not return until the dialog is closed; the
    // answers run in the dialog's own event loop.
    QTimer::singleShot(50, &answering, answer);
    const QString chosen = chooseFileInDialog(
        nullptr, FileRequest{FileChoice::SaveChartPng, dir.path(), QStringLiteral("chart.png")});
    EXPECT_TRUE(askedToReplace);
    // After the "no" and the cancel there is no name to return, so the caller has nothing to write
    // over the existing file.
    EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
}

}  // namespace
