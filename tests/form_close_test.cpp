#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "english_issues.h"
#include "form_fixture.h"
#include "protocol.h"
#include "recording_reader.h"
#include "review_window.h"
#include "sample_unit.h"
#include "trend_chart.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// Ticks run before the close; the finished recording must hold exactly as many.
constexpr int kTicks = 3;

struct CloseCase {
    const char* name;
    // The test runs while the window closes; "Х" is locked then, so only the title bar can close it.
    bool testRunning;
    const char* closeButton;  // none: from the title bar
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class FormCloseTest : public FormFixture, public ::testing::WithParamInterface<CloseCase> {
protected:
    // A recording for the chart menu to open.
    QString recordingToReview() {
        // Lies beside the recordings folder, not in it, so recordings() counts just what the
        // window itself wrote.
        QFile file(m_dir.filePath("earlier-test.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        RecordedTick tick;
        tick.timeMs = 1'797'246'005'000;
        EXPECT_TRUE(writeRecording(file, TestFacts{}, {tick}));
        return file.fileName();
    }

    QStringList recordings() const {
        return QDir(m_dir.filePath("recordings")).entryList({"*.csv"}, QDir::Files);
    }

    QTemporaryDir m_dir;
};

// Closing the window ends the program whatever else is open: with a review window beside it, the window
// stops the test, releases the unit once, frees the port and its lock, finishes the recording and closes
// the review window.
TEST_P(FormCloseTest, ClosingTheWindowLeavesNothingRunning) {
    const CloseCase& c = GetParam();
    FormOptions options;
    options.ports = [this] { return QStringList{unit.portName()}; };
    options.recordingsFolder = m_dir.filePath("recordings");
    options.backupsFolder = m_dir.filePath("backups");
    options.chooseFile = [path = recordingToReview()](QWidget*, const FileRequest&) { return path; };
    form = std::make_unique<TForm1>(options);
    form->FormCreate();
    form->show();

    emit control<TrendChart>("Chart3")->openRecordingRequested();
    QPointer<ReviewWindow> review;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* opened = qobject_cast<ReviewWindow*>(window)) {
            review = opened;
        }
    }
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->isVisible());

    control<QCheckBox>("CheckBox1")->setChecked(c.testRunning);
    for (int tick = 0; tick < (c.testRunning ? kTicks : 1); ++tick) {
        form->Timer3Timer();
    }
    ASSERT_TRUE(unit.waitIdle(5s));
    const std::size_t before = unit.receivedBytes().size();

    if (c.closeButton) {
        click(c.closeButton);
    } else {
        form->close();
    }

    ASSERT_TRUE(unit.waitIdle(5s));
    EXPECT_EQ(unit.receivedBytes().mid(static_cast<qsizetype>(before)), QByteArray(1, char(CMD_RELEASE)))
        << "0xFA once, and nothing after it";
    EXPECT_FALSE(form->isVisible());
    for (const char* name : {"Timer1", "Timer2", "Timer3"}) {
        EXPECT_FALSE(control<QTimer>(name)->isActive()) << name << ": no tick after the close";
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(review) << "the review window is gone";

    QSerialPort otherProgram(unit.portName());
    EXPECT_TRUE(otherProgram.open(QIODevice::ReadWrite)) << "the port and its lock are free";

    if (c.testRunning) {
        ASSERT_EQ(recordings().size(), 1);
        const Recording recording =
            loadRecordingFile(QDir(m_dir.filePath("recordings")).filePath(recordings()[0]));
        EXPECT_EQ(recording.ticks.size(), std::size_t{kTicks});
        EXPECT_TRUE(recording.summary.issues.empty())
            << issueTexts(recording.summary).join('\n').toStdString();
    } else {
        EXPECT_TRUE(recordings().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Closing, FormCloseTest,
                         ::testing::Values(CloseCase{"FromTheTitleBarDuringATest", true, nullptr},
                                           CloseCase{"FromTheTitleBarAfterATest", false, nullptr},
                                           CloseCase{"WithX", false, "Button2"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

enum class Exchange { Calibration, WriteAwaitingReRead };

struct LongExchangeCase {
    const char* name;
    Exchange exchange;
    const char* closeButton;  // none: from the title bar
};

void PrintTo(const LongExchangeCase& c, std::ostream* out) {
    *out << c.name;
}

class FormCloseDuringAnExchangeTest : public FormFixture,
                                      public ::testing::WithParamInterface<LongExchangeCase> {};

// A calibration waits 30 s and a write 3 s for the unit: closing the window meanwhile ends the wait at once,
// the unit is released and the window closes. The waits are the window's own, so the close comes in the
// middle of one, as the operator's would; clicks on other controls meanwhile are not taken.
TEST_P(FormCloseDuringAnExchangeTest, TheWindowClosesAtOnceWithTheUnitReleased) {
    const LongExchangeCase& c = GetParam();
    startForm();
    form->show();
    ASSERT_EQ(form->unit().port(), unit.portName()) << "the unit was not found";
    ASSERT_TRUE(unit.waitIdle(5s));
    unit.clearReceived();
    const auto closeTheWindow = [&] {
        if (c.closeButton) {
            QTest::mouseClick(control<QPushButton>(c.closeButton), Qt::LeftButton);
        } else {
            form->close();
        }
    };
    QElapsedTimer clock;
    clock.start();

    QByteArray expected;
    if (c.exchange == Exchange::Calibration) {
        QTimer::singleShot(100ms, form.get(), [&] {
            EXPECT_FALSE(hidden("ProgressBar1")) << "the calibration waits";
            for (const char* other : {"Button7", "Button8"}) {
                QTest::mouseClick(control<QPushButton>(other), Qt::LeftButton);
            }
            closeTheWindow();
        });
        click("Button8");
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(kCalibrationStep).count())
            << "the calibration's wait ended early";
        expected = QByteArray(1, char(CMD_CALIBRATE));
    } else {
        click("Button5");
        closeTheWindow();
        // The write's own release is the last byte: the port stays closed while the unit stores the block.
        expected = QByteArray(1, char(CMD_WRITE_SETTINGS)) + sample_unit::settingsBlock(unit.settings());
    }
    expected += char(CMD_RELEASE);

    EXPECT_FALSE(form->isVisible());
    for (const char* name : {"Timer1", "Timer2", "Timer3"}) {
        EXPECT_FALSE(control<QTimer>(name)->isActive()) << name << ": no tick or re-read after the close";
    }
    ASSERT_TRUE(unit.waitIdle(5s));
    EXPECT_EQ(unit.receivedBytes(), expected);
    QSerialPort otherProgram(unit.portName());
    EXPECT_TRUE(otherProgram.open(QIODevice::ReadWrite)) << "the port and its lock are free";
}

INSTANTIATE_TEST_SUITE_P(
    Closing, FormCloseDuringAnExchangeTest,
    ::testing::Values(LongExchangeCase{"DuringACalibrationFromTheTitleBar", Exchange::Calibration, nullptr},
                      LongExchangeCase{"DuringACalibrationWithX", Exchange::Calibration, "Button2"},
                      LongExchangeCase{"BeforeAWritesReReadFromTheTitleBar", Exchange::WriteAwaitingReRead,
                                       nullptr},
                      LongExchangeCase{"BeforeAWritesReReadWithX", Exchange::WriteAwaitingReRead, "Button2"}),
    [](const ::testing::TestParamInfo<LongExchangeCase>& info) { return info.param.name; });

}  // namespace
