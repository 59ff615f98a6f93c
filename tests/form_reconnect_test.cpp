/*
 * Drives the window through the loss of its serial port in a running test and checks how it takes
 * a unit up again. The fixture reaches one simulator through a symbolic link, starts the window on
 * it and ticks the test's box. Helpers then cut that unit off, start a second simulator and read
 * back what was shown, logged and recorded. Ticks are made by calling Timer3Timer by hand, so each
 * test decides what happens between two of them: first the loss, then whether and where a unit
 * returns, then the tick under examination.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "form_fixture.h"
#include "last_port.h"
#include "log_texts.h"
#include "protocol.h"
#include "recording_reader.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

const char* const kMeasurementFields[] = {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"};
// The two sets share no value, so the levels in the fields tell which of the two simulators
// answered last.
constexpr LineWords kFirstLevels{1000, 1100, 1200, 1300};
constexpr LineWords kLevelsAfterReturn{2000, 2100, 2200, 2300};

// The unit is reached through a link, as /dev/serial/by-id/ names an adapter; the cable is pulled from
// under a running test, and another unit is linked under the same name later.
class FormReconnectTest : public FormFixture {
protected:
    void SetUp() override {
        unit.setLevels(kFirstLevels);
        // The link must stand before FormCreate, which has to log the found line asserted below
        // while m_ports names nothing but this link.
        ASSERT_TRUE(pointLinkAt(unit.portName()));
        FormOptions options;
        m_ports = {link()};
        // The list is read anew at each call, so a test can change m_ports while the window is
        // already running.
        options.ports = [this] { return m_ports; };
        options.recordingsFolder = m_dir.filePath("recordings");
        options.backupsFolder = m_dir.filePath("backups");
        form = std::make_unique<TForm1>(options);
        form->FormCreate();
        ASSERT_TRUE(logLines().contains(log_texts::kFound));
        control<QCheckBox>("CheckBox1")->setChecked(true);
    }

    QString link() const { return m_dir.filePath("by-id-unit"); }

    // QFile::link does not replace an existing name, so linking a second unit here works only
    // after loseTheUnitAfterTwoTicks has removed the first link.
    bool pointLinkAt(const QString& port) { return QFile::link(port, link()); }

    // The unit of the return, and where the window can find it: under the lost unit's name.
    void startBack(const UnitSettings& settings) {
        m_back.setDrifting(false);
        m_back.setLevels(kLevelsAfterReturn);
        m_back.setSettings(settings);
        // With the calibration taken over from the lost unit, the settings passed in are what a
        // test varies between the two.
        m_back.setCalibration(unit.calibration());
        // A failed ASSERT leaves just this helper; the calling test runs on, though it is reported
        // as failed.
        ASSERT_TRUE(m_back.start()) << m_back.errorString().toStdString();
    }
    void bringBack(const UnitSettings& settings) {
        startBack(settings);
        ASSERT_TRUE(pointLinkAt(m_back.portName()));
    }

    // Two measured ticks, then the cable out; the tick after finds the port gone.
    void loseTheUnitAfterTwoTicks() {
        form->Timer3Timer();
        form->Timer3Timer();
        // The second tick's exchange is given time to end, so the cut falls between two ticks and
        // not inside one.
        ASSERT_TRUE(unit.waitIdle(1s));
        unit.unplug();
        // The terminal's number may go to another program's terminal at once: the link goes with the unit.
        ASSERT_TRUE(QFile::remove(link()));
        form->Timer3Timer();
    }

    LineWords shown() {
        LineWords levels{};
        for (int line = 0; line < kLineCount; ++line) {
            levels[line] = static_cast<std::uint16_t>(spinValue(kMeasurementFields[line]));
        }
        return levels;
    }

    int linesLike(const QString& text) { return static_cast<int>(logLines().filter(text).size()); }

    // The one recording, read back.
    struct Read {
        std::vector<RecordedTick> ticks;
        RecordingSummary summary;
        QString text;
    };
    Read recording() {
        const QStringList files = QDir(m_dir.filePath("recordings")).entryList({"*.csv"}, QDir::Files);
        Read read;
        // ADD_FAILURE marks the test as failed and still lets a value be returned, which the
        // ASSERT macros do not allow in a function that is not void.
        if (files.size() != 1) {
            ADD_FAILURE() << "recordings: " << files.join(' ').toStdString();
            return read;
        }
        QFile file(QDir(m_dir.filePath("recordings")).filePath(files[0]));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        read.text = QString::fromUtf8(bytes);
        RecordingReader reader([&read](const RecordedTick& tick) { read.ticks.push_back(tick); });
        reader.feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        reader.finish();
        read.summary = reader.summary();
        return read;
    }

    static std::vector<TickStatus> statuses(const std::vector<RecordedTick>& ticks) {
        std::vector<TickStatus> found;
        for (const RecordedTick& tick : ticks) {
            found.push_back(tick.status);
        }
        return found;
    }

    QTemporaryDir m_dir;
    // The ports a scan tries.
    QStringList m_ports;
    sim::UnitSimulator m_back;
};

TEST_F(FormReconnectTest, ALostPortIsTakenBackUnderItsNameAndTheTestGoesOn) {
    loseTheUnitAfterTwoTicks();
    // The third tick got no levels, so the fields still hold those of the second.
    EXPECT_EQ(shown(), kFirstLevels);
    // Away: the ticks look for the unit and say nothing.
    form->Timer3Timer();
    form->Timer3Timer();
    bringBack(unit.settings());

    form->Timer3Timer();

    // The bytes are waited for before they are compared, as the tick may return before the
    // simulator has taken them all in.
    ASSERT_TRUE(m_back.waitForReceived(4, 2s));
    EXPECT_EQ(m_back.receivedBytes(), QByteArray::fromRawData("\x55\x15\x18\x19", 4))
        << "greeted, its settings read, then measured in the same tick";
    EXPECT_EQ(shown(), kLevelsAfterReturn);
    // Three ticks pass without a port, yet the loss is logged once: the counts take in the two
    // silent ticks as well.
    EXPECT_EQ(linesLike(log_texts::kReceiveError), 1);
    EXPECT_EQ(linesLike(log_texts::kConnectionLost.arg(link())), 1);
    EXPECT_EQ(linesLike(log_texts::kConnectionRestored.arg(link())), 1);
    EXPECT_EQ(linesLike(log_texts::kUnitSettingsChanged), 0);
    for (const char* button : {"Button5", "Button7", "Button8", "Button2"}) {
        EXPECT_FALSE(enabled(button)) << button << " stays locked while the test runs";
    }

    const Read read = recording();
    EXPECT_EQ(statuses(read.ticks),
              (std::vector<TickStatus>{TickStatus::Measured, TickStatus::Measured, TickStatus::PortLost,
                                       TickStatus::PortLost, TickStatus::PortLost, TickStatus::Measured}));
    // Ticks without a unit use up sample numbers too: samples 1 and 2 are measured, 3 to 5 lost,
    // and the return is sample 6.
    for (std::size_t i = 0; i < read.ticks.size(); ++i) {
        EXPECT_EQ(read.ticks[i].sample, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(read.ticks.back().levels, kLevelsAfterReturn);
    const QStringList rows = read.text.split('\n', Qt::SkipEmptyParts);
    // A quote inside a quoted CSV cell is written twice, hence the doubled quotes in the text
    // looked for.
    EXPECT_TRUE(rows.back().contains(QStringLiteral("\"\"port\"\":\"\"%1\"\"").arg(link())))
        << rows.back().toStdString();
    EXPECT_FALSE(rows.back().contains("settingsBefore")) << "the same settings came back";
    // With the header at index 0, the sixth tick is the last row and the fifth, still without a
    // unit, is the one before it.
    EXPECT_FALSE(rows[rows.size() - 2].contains("programVersion")) << "no note while the unit is away";
}

// An adapter plugged in again may get another name (ttyUSB0 comes back as ttyUSB1): after its own name, the
// ports a scan tries are tried.
TEST_F(FormReconnectTest, AUnitBackUnderAnotherNameIsFoundAmongThePortsAScanTries) {
    loseTheUnitAfterTwoTicks();
    startBack(unit.settings());
    const QString otherName = m_dir.filePath("ttyUSB1");
    ASSERT_TRUE(QFile::link(m_back.portName(), otherName));
    // The old link stays gone, so the new name in this list is the one way left to the unit.
    m_ports = {otherName};
    EXPECT_EQ(lastAnsweredPort(), link()) << "the port the first scan found is remembered";

    form->Timer3Timer();

    EXPECT_EQ(linesLike(log_texts::kConnectionRestored.arg(otherName)), 1);
    EXPECT_EQ(lastAnsweredPort(), otherName) << "the port the unit came back on is remembered";
    EXPECT_EQ(shown(), kLevelsAfterReturn);
    ASSERT_TRUE(m_back.waitForReceived(4, 2s));
    EXPECT_EQ(m_back.receivedBytes(), QByteArray::fromRawData("\x55\x15\x18\x19", 4));
}

TEST_F(FormReconnectTest, AUnitBackWithOtherSettingsIsSaidAndBothAreKept) {
    UnitSettings other = unit.settings();
    // One changed value is enough to count as other settings; the sum is an int and is cast back
    // to 16 bits.
    other.range[0] = static_cast<std::uint16_t>(other.range[0] + 7);
    loseTheUnitAfterTwoTicks();
    bringBack(other);

    form->Timer3Timer();

    EXPECT_EQ(linesLike(log_texts::kUnitSettingsChanged), 1);
    EXPECT_EQ(spinValue("SpinEdit2"), other.range[0]) << "the fields show what the unit holds now";
    const QString last = recording().text.split('\n', Qt::SkipEmptyParts).back();
    EXPECT_TRUE(last.contains("settingsBefore")) << last.toStdString();
}

TEST_F(FormReconnectTest, UntickingTheTestEndsTheSearchAndOffersARead) {
    loseTheUnitAfterTwoTicks();
    control<QCheckBox>("CheckBox1")->setChecked(false);
    // One tick runs with the box already cleared before the unit returns, so the next one meets a
    // reachable unit with no test going on.
    form->Timer3Timer();
    bringBack(unit.settings());

    form->Timer3Timer();

    EXPECT_TRUE(enabled("Button1")) << "no unit is connected: a read is what is left";
    for (const char* button : {"Button7", "Button8", "Button2"}) {
        EXPECT_TRUE(enabled(button)) << button;
    }
    // Waiting first gives late bytes time to arrive; otherwise the check for silence could pass
    // too early.
    EXPECT_TRUE(m_back.waitIdle(1s));
    EXPECT_TRUE(m_back.receivedBytes().isEmpty()) << "nothing looks for the unit once the test is off";
    EXPECT_EQ(linesLike(log_texts::kConnectionRestored.arg(link())), 0);
}

}  // namespace
