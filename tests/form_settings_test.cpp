/*
 * Drives the settings window against a simulated unit on a pseudo-terminal and checks three things
 * together: what the window shows, what it logs, and which bytes reach the unit. A test first
 * prepares the unit's settings, faults or scripted replies, then calls startForm, then clicks
 * buttons by object name or calls timer handlers directly. The prepared answer has to be in place
 * before the read that uses it, because the start already reads once. The window, the unit and its
 * record of received bytes are shared by all steps of a test, so tests with several cases put them
 * back to a known state for each case. Bytes arrive separately from the clicks, which is why many
 * checks wait for a number of bytes before comparing them.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSlider>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>

#include "bare_pty.h"
#include "form_fixture.h"
#include "locked_pty.h"
#include "log_texts.h"
#include "protocol.h"
#include "sample_unit.h"
#include "settings_file.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// The fields that a settings read fills and a write sends. The calibration fields SpinEdit15 to
// SpinEdit18 are not listed, so loops over this array say nothing about them.
const char* const kSettingsFields[] = {"SpinEdit1",  "SpinEdit2",  "SpinEdit3", "SpinEdit4", "SpinEdit5",
                                       "SpinEdit6",  "SpinEdit7",  "SpinEdit8", "SpinEdit9", "SpinEdit10",
                                       "SpinEdit11", "SpinEdit12", "SpinEdit13"};

class FormSettingsTest : public FormFixture {
protected:
    // The frequency readout is compared as text with a decimal point. Setting the default before a
    // test body starts the window keeps the machine's regional settings out of that text. The
    // default is process-wide and is not put back afterwards.
    FormSettingsTest() { QLocale::setDefault(QLocale::c()); }

    // Value and visibility are checked separately, since a hidden field could still hold a number
    // from an earlier read.
    void expectFieldsBlankAndHidden() {
        for (const char* field : kSettingsFields) {
            EXPECT_EQ(spinValue(field), 0) << field;
            EXPECT_TRUE(hidden(field)) << field;
        }
    }
};

TEST_F(FormSettingsTest, StartWithTheUnitFillsEveryField) {
    // Each settings value differs from the others, so two fields wired the wrong way round cannot
    // pass. The fields go line by line: range[0] is SpinEdit2, range[1] is SpinEdit5, range[2] is
    // SpinEdit8 and range[3] is SpinEdit11.
    unit.setSettings(distinctSettings());
    unit.setCalibration({1001, 1002, 1003, 1004});
    startForm();

    EXPECT_EQ(logLines(), QStringList{log_texts::kFound});
    // One greeting (0x55) and one settings read (0x15), with no release (0xFA) after them: a
    // successful start keeps hold of the unit.
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15"));
    const std::vector<std::pair<const char*, int>> expected{
        {"SpinEdit1", 300},  {"SpinEdit2", 101},   {"SpinEdit3", 201},   {"SpinEdit4", 301},
        {"SpinEdit5", 102},  {"SpinEdit6", 202},   {"SpinEdit7", 302},   {"SpinEdit8", 103},
        {"SpinEdit9", 203},  {"SpinEdit10", 303},  {"SpinEdit11", 104},  {"SpinEdit12", 204},
        {"SpinEdit13", 304}, {"SpinEdit15", 1001}, {"SpinEdit16", 1002}, {"SpinEdit17", 1003},
        {"SpinEdit18", 1004}};
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(spinValue(field), value) << field;
    }
    for (const char* field : kSettingsFields) {
        EXPECT_FALSE(hidden(field)) << field;
    }
    EXPECT_EQ(control<QSlider>("TrackBar1")->value(), 10);
    EXPECT_FALSE(hidden("TrackBar1"));
    EXPECT_FALSE(enabled("TrackBar1"));
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), "50");
    EXPECT_TRUE(control<QCheckBox>("CheckBox2")->isChecked());
    // Write is offered only after an accepted read, and Button1, the first read, is withdrawn at
    // the same time. The two buttons swap again when the unit is lost.
    EXPECT_TRUE(enabled("Button5"));
    EXPECT_FALSE(enabled("Button1"));
}

TEST_F(FormSettingsTest, StartWithoutTheUnitKeepsTheFirstLine) {
    // An empty list means there is no port to scan. Leaving the argument out makes the window scan
    // the simulated unit's port instead.
    startForm(QStringList{});
    EXPECT_EQ(logLines(), QStringList{memoAtStart()});
    EXPECT_FALSE(enabled("Button5"));
    EXPECT_TRUE(enabled("Button1"));
    expectFieldsBlankAndHidden();
}

// Once no unit answered, each port the system would not open is named with why; a port that is not
// there or is no serial port is not.
TEST_F(FormSettingsTest, AScanThatFindsNoUnitNamesEachPortTheSystemRefused) {
    BarePty held;
    // A second QSerialPort keeps this port open for the whole scan, so the window meets it as
    // busy.
    QSerialPort otherProgram(held.portName());
    ASSERT_TRUE(otherProgram.open(QIODevice::ReadWrite)) << otherProgram.errorString().toStdString();
    LockedPty locked;
    BarePty silent;

    startForm(QStringList{QStringLiteral("/dev/zorvik-no-such-port"), QStringLiteral("/dev/null"),
                          held.portName(), locked.portName(), silent.portName()});

    // Five ports are scanned but only two are named: the missing path and /dev/null leave no line,
    // and neither does the silent port, which did open. The reason is built with strerror at run
    // time, so the expected text follows the system's own wording.
    EXPECT_EQ(logLines(), (QStringList{memoAtStart(), log_texts::kUnknownDevice,
                                       log_texts::kPortBusy.arg(held.portName()),
                                       log_texts::kPortRefused.arg(
                                           locked.portName(), QString::fromLocal8Bit(std::strerror(EIO)))}));
    // A port that could not be opened must get no bytes, while the silent one is greeted and then
    // released rather than left in a greeted state.
    EXPECT_TRUE(held.takeWritten().isEmpty());
    EXPECT_EQ(silent.takeWritten(), QByteArray("\x55\xFA"));
}

struct RefusedReplyCase {
    const char* name;
    sim::Faults faults;
    QStringList log;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as RefusedReplyCase. Without it a failure would show the raw bytes of the
// struct.
void PrintTo(const RefusedReplyCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter, because the fixture already brings the test base
// class along with the locale setting and the blank-field check.
class FormRefusedReplyTest : public FormSettingsTest,
                             public ::testing::WithParamInterface<RefusedReplyCase> {};

// A reply cut short is a read error; one with a status other than 0 shows the status, then is refused.
// Either way the unit is released, "Чтение" is offered again and the fields stay blank.
TEST_P(FormRefusedReplyTest, LeavesTheFieldsBlankAndOffersAnotherRead) {
    unit.setFaults(GetParam().faults);
    startForm();

    EXPECT_EQ(logLines(), GetParam().log);
    // The release is sent last and may still be on its way when the log is complete, so the test
    // waits for the third byte before comparing the whole record.
    ASSERT_TRUE(unit.waitForReceived(3, 1s));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15\xFA"));
    EXPECT_TRUE(enabled("Button1"));
    EXPECT_FALSE(enabled("Button5"));
    expectFieldsBlankAndHidden();
}

sim::Faults replyOf(std::size_t length) {
    sim::Faults faults;
    faults.replyLength = length;
    return faults;
}

sim::Faults settingsStatus(std::uint8_t status) {
    sim::Faults faults;
    faults.settingsStatus = status;
    return faults;
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores; the looped cases elsewhere can use free text because they only feed SCOPED_TRACE.
// Twenty bytes is certainly short, as the control flag alone sits at index 37 of a reply. Status 5
// is logged as "5" before the refusal line.
INSTANTIATE_TEST_SUITE_P(
    Replies, FormRefusedReplyTest,
    ::testing::Values(RefusedReplyCase{"ShortReply", replyOf(20), {log_texts::kFound, log_texts::kReadError}},
                      RefusedReplyCase{
                          "NonZeroStatus",
                          settingsStatus(5),
                          {log_texts::kFound, QStringLiteral("5"), log_texts::kSettingsChecksumError}}),
    [](const ::testing::TestParamInfo<RefusedReplyCase>& info) { return info.param.name; });

// The field shows its bound, the log says so, and a write sends what the field shows.
TEST_F(FormSettingsTest, ValuesBeyondTheFieldsRangeShowItsBound) {
    UnitSettings settings = distinctSettings();
    settings.range[1] = 5000;
    unit.setSettings(settings);
    startForm();
    EXPECT_EQ(spinValue("SpinEdit5"), kMaxSettingValue);
    EXPECT_EQ(logLines().last(),
              log_texts::kValueBeyondField.arg("Линия2, Диапазон контроля").arg(5000).arg(4096));
    // These two bytes are the start's greeting and read. Once they are cleared, offsets in the
    // record count from the write command.
    ASSERT_TRUE(unit.waitForReceived(2, 1s));
    unit.clearReceived();
    click("Button5");
    ASSERT_TRUE(unit.waitForReceived(5, 1s));
    // Byte 0 is the command 0x40, bytes 1 and 2 hold range[0], and bytes 3 and 4 hold range[1].
    // The clamped 4096 is 0x1000 and goes out high byte first as 10 00, not the unit's 5000 (13
    // 88). The explicit length is needed because the constructor would otherwise stop at the zero
    // byte.
    EXPECT_EQ(unit.receivedBytes().mid(3, 2), QByteArray("\x10\x00", 2));
}

// Every value a field cannot hold is named with the unit's value and the field's, after the read's own
// lines, in the unit's order.
TEST_F(FormSettingsTest, ValuesTheFieldsCannotHoldAreNamedOneByOne) {
    const auto line = [](const char* setting, int held, int shown) {
        return log_texts::kValueBeyondField.arg(QString::fromUtf8(setting)).arg(held).arg(shown);
    };
    struct Case {
        const char* name;
        // Changes a fresh copy of the distinct settings, so a case states only the values it is
        // about and everything else stays within its field's limits.
        std::function<void(UnitSettings&)> hold;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"a range above 4096",
         [](UnitSettings& s) { s.range[1] = 5000; },
         {line("Линия2, Диапазон контроля", 5000, 4096)}},
        {"an error duration at the top of a word",
         [](UnitSettings& s) { s.errorDuration[3] = 65535; },
         {line("Линия4, Длительность ошибки", 65535, 4096)}},
        {"a short-circuit threshold one above",
         [](UnitSettings& s) { s.shortCircuit[0] = 4097; },
         {line("Линия1, КЗ линии", 4097, 4096)}},
        {"a frequency code above the track bar",
         [](UnitSettings& s) { s.frequencyCode = 150; },
         {line("Частота контроля", 150, 100)}},
        {"a frequency code below it",
         [](UnitSettings& s) { s.frequencyCode = 1; },
         {line("Частота контроля", 1, 2)}},
        {"a frequency code of 0",
         [](UnitSettings& s) { s.frequencyCode = 0; },
         {line("Частота контроля", 0, 2)}},
        {"an interval above 4096",
         [](UnitSettings& s) { s.intervalMinutes = 5000; },
         {line("Интервал измерения (Мин)", 5000, 4096)}},
        {"every limit reached, none passed",
         [](UnitSettings& s) {
             // The limits are inclusive: a value equal to its bound is shown unchanged and must
             // produce no line.
             s.range[0] = 4096;
             s.intervalMinutes = 4096;
             s.frequencyCode = 100;
         },
         {}},
        {"several, in the unit's order",
         [](UnitSettings& s) {
             // The assignments are deliberately not in the order of the expected lines, which run
             // from the per-line settings to the frequency and then the interval. A log that
             // followed any other order would fail here.
             s.intervalMinutes = 4097;
             s.frequencyCode = 101;
             s.range[2] = 4100;
             s.shortCircuit[0] = 9000;
         },
         {line("Линия1, КЗ линии", 9000, 4096), line("Линия3, Диапазон контроля", 4100, 4096),
          line("Частота контроля", 101, 100), line("Интервал измерения (Мин)", 4097, 4096)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSettings held = distinctSettings();
        c.hold(held);
        unit.setSettings(held);
        form.reset();
        startForm();
        EXPECT_EQ(logLines(), QStringList{log_texts::kFound} + c.lines);

        // Read again: the same lines, and none for the control flag the operator changed.
        control<QCheckBox>("CheckBox2")->setChecked(!held.controlDisabled);
        click("Button7");
        // Reading again adds to the log instead of clearing it, so a case with one line gives
        // found, line, found, line. The limit notices are repeated because the unit still holds
        // the same values.
        EXPECT_EQ(logLines(),
                  QStringList{log_texts::kFound} + c.lines + QStringList{log_texts::kFound} + c.lines);
    }
}

TEST_F(FormSettingsTest, FrequencyCodeIsLimitedToTheTrackBar) {
    const std::vector<std::pair<std::uint8_t, int>> cases{{0, kMinFrequencyCode},
                                                          {1, kMinFrequencyCode},
                                                          {kMinFrequencyCode, kMinFrequencyCode},
                                                          {55, 55},
                                                          {kMaxFrequencyCode, kMaxFrequencyCode},
                                                          {150, kMaxFrequencyCode}};
    UnitSettings settings = distinctSettings();
    for (const auto& [code, position] : cases) {
        settings.frequencyCode = code;
        // The replies are used up in the order they were scripted: the start takes the first and
        // each later click on Button7 takes the next. The number of reads must therefore match the
        // number of cases, which is why the loop below begins at 1.
        unit.scriptReply(CMD_READ_SETTINGS, settingsReplyBytes(settings));
    }
    startForm();
    EXPECT_EQ(control<QSlider>("TrackBar1")->value(), cases[0].second);
    for (std::size_t i = 1; i < cases.size(); ++i) {
        click("Button7");
        // The code is a std::uint8_t, which a stream would print as a character, so it is
        // converted to int for the failure message.
        EXPECT_EQ(control<QSlider>("TrackBar1")->value(), cases[i].second) << int(cases[i].first);
    }
}

TEST_F(FormSettingsTest, OnlyFlagOneDisablesControl) {
    // 0xFF is the telling case: a check for any nonzero flag would tick the box, while only the
    // exact value 1 may do so.
    for (const auto& [flag, checked] :
         std::vector<std::pair<char, bool>>{{1, true}, {0, false}, {char(0xFF), false}}) {
        QByteArray reply = settingsReplyBytes(distinctSettings());
        reply[37] = flag;
        unit.scriptReply(CMD_READ_SETTINGS, reply);
        startForm();
        EXPECT_EQ(control<QCheckBox>("CheckBox2")->isChecked(), checked) << int(flag);
    }
}

TEST_F(FormSettingsTest, ReadAgainRefreshesTheFieldsButKeepsTheOperatorsControlFlag) {
    unit.setSettings(distinctSettings());
    startForm();
    // The unit keeps reporting control as disabled, so a second read that copied the flag would
    // tick the box again and the last check on it would fail.
    control<QCheckBox>("CheckBox2")->setChecked(false);
    UnitSettings changed = distinctSettings();
    changed.range = {11, 12, 13, 14};
    unit.setSettings(changed);

    click("Button7");

    EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kFound}));
    EXPECT_EQ(spinValue("SpinEdit2"), 11);
    EXPECT_EQ(spinValue("SpinEdit11"), 14);
    EXPECT_FALSE(control<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_TRUE(enabled("Button5"));
    // The whole reply was taken: the next read starts clean.
    click("Button7");
    EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kFound, log_texts::kFound}));
    // One greeting serves all three reads; reading again on an open link goes straight to the read
    // command.
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15\x15\x15"));
}

// A rejected "Читать ещё" changes no field and leaves "Запись" as it was: the operator's edit still
// goes out, and is checked against the last accepted read.
TEST_F(FormSettingsTest, ARejectedReadAgainKeepsTheEditsWritable) {
    UnitSettings other = distinctSettings();
    // These values differ from the ones on screen, so a rejected reply that leaked into the fields
    // would be seen: SpinEdit2 would show 1 instead of 101.
    other.range = {1, 2, 3, 4};
    struct Case {
        const char* name;
        QByteArray reply;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"short reply", settingsReplyBytes(other).left(20), {log_texts::kReadError}},
        {"bad status", settingsReplyBytes(other, {}, 5), {"5", log_texts::kSettingsChecksumError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit.setSettings(distinctSettings());
        form.reset();
        unit.clearReceived();
        startForm();
        setSpinValue("SpinEdit5", 777);
        // Scripted only after the start, otherwise the start's own read would take the bad reply
        // and there would be no accepted read to fall back on.
        unit.scriptReply(CMD_READ_SETTINGS, c.reply);

        click("Button7");

        EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kFound} + c.lines));
        ASSERT_TRUE(unit.waitForReceived(4, 1s));
        EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15\x15\xFA")) << "the unit was released";
        EXPECT_TRUE(enabled("Button5"));
        EXPECT_EQ(spinValue("SpinEdit5"), 777);
        EXPECT_EQ(spinValue("SpinEdit2"), 101);
        form->Timer3Timer();
        EXPECT_TRUE(enabled("Button5")) << "a tick with the test off";

        unit.clearReceived();
        click("Button5");
        UnitSettings edited = distinctSettings();
        edited.range[1] = 777;
        // The write follows the release without a new greeting: command 0x40, the settings block,
        // then the release byte. The block carries 777 from the edit and the accepted read's
        // values elsewhere.
        const QByteArray expected = QByteArray("\x40", 1) + sample_unit::settingsBlock(edited) + "\xFA";
        ASSERT_TRUE(unit.waitForReceived(expected.size(), 1s));
        EXPECT_EQ(unit.receivedBytes(), expected);
        // Calling the handler directly replaces the three-second wait before the re-read. The
        // re-read clears the log, so the earlier error lines are gone and only the found and
        // verified lines remain.
        form->Timer1Timer();
        EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kSettingsVerified}));
    }
}

TEST_F(FormSettingsTest, ReadAgainOnAClosedLinkIsAReadError) {
    startForm(QStringList{});
    click("Button7");
    // The found line is logged before the reply is awaited, so it appears here even though no unit
    // is connected; the read error after it is what tells the outcome.
    EXPECT_EQ(logLines(), (QStringList{memoAtStart(), log_texts::kFound, log_texts::kReadError}));
    EXPECT_TRUE(enabled("Button1"));
    EXPECT_FALSE(enabled("Button5"));
}

TEST_F(FormSettingsTest, WriteSendsTheBlockReleasesAndReReadsThreeSecondsLater) {
    startForm();
    for (const char* field : kSettingsFields) {
        // Zeroing the fields first makes the expected block easy to spell out: apart from
        // SpinEdit1, twelve fields of two bytes each give 24 zero bytes.
        setSpinValue(field, 0);
    }
    setSpinValue("SpinEdit1", 300);
    control<QSlider>("TrackBar1")->setValue(10);
    control<QCheckBox>("CheckBox2")->setChecked(true);
    unit.clearReceived();

    click("Button5");

    QByteArray expected("\x40", 1);
    expected += QByteArray(24, '\0');
    // After the line values come frequency code 10 (0A), the interval 300 as 0x012C high byte
    // first (01 2C), the control flag (01) and the release (FA). The block itself is thus 24 + 1 +
    // 2 + 1 = 28 bytes.
    expected += QByteArray("\x0A\x01\x2C\x01\xFA", 5);
    ASSERT_TRUE(unit.waitForReceived(expected.size(), 1s));
    EXPECT_EQ(unit.receivedBytes(), expected);
    EXPECT_EQ(logLines().last(), log_texts::kPleaseWait);
    // Until the re-read the window is locked: no second write is offered, the fields are hidden
    // and the port is closed.
    EXPECT_FALSE(enabled("Button5"));
    for (const char* field : kSettingsFields) {
        EXPECT_TRUE(hidden(field)) << field;
    }
    EXPECT_FALSE(form->unit().connected());

    form->Timer1Timer();

    EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kSettingsVerified}))
        << "the re-read found the unit, cleared the log and found what was written";
    EXPECT_EQ(spinValue("SpinEdit1"), 300);
    EXPECT_EQ(spinValue("SpinEdit2"), 0);
    EXPECT_EQ(unit.settings().frequencyCode, 10);
    EXPECT_TRUE(unit.settings().controlDisabled);
    EXPECT_TRUE(enabled("Button5"));
    EXPECT_EQ(unit.receivedBytes().right(2), QByteArray("\x55\x15"));
}

// Two units on the PC, the other one's port listed first: the re-read after a write takes whichever answers
// first, and only the unit written to can say whether it kept the write. The other one is named, and
// nothing is compared with it, not even when it holds the very values written.
TEST_F(FormSettingsTest, AWriteIsCheckedOnlyAgainstTheUnitItWentTo) {
    struct Case {
        const char* name;
        bool otherAnswersTheReRead;
        bool otherHoldsTheWrite;
    };
    const std::vector<Case> cases{
        {"the other unit stays silent: the unit written to is checked", false, false},
        {"the other unit answers first, holding other values", true, false},
        {"the other unit answers first, holding the values written", true, true},
    };
    // The settings the unit should end up with: range[0] is 555 because the test types 555 into
    // SpinEdit2, its field. In the last case the other unit is given the same values, which must
    // still not count as a confirmation.
    UnitSettings written = distinctSettings();
    written.range[0] = 555;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitSimulator other;
        other.setDrifting(false);
        ASSERT_TRUE(other.start()) << other.errorString().toStdString();
        sim::Faults silent;
        // The other unit is first in the list, so it has to stay silent at the start for the scan
        // to move on and settle on the unit under test.
        silent.silent = true;
        other.setFaults(silent);
        unit.setSettings(distinctSettings());
        unit.clearReceived();
        startForm(QStringList{other.portName(), unit.portName()});
        ASSERT_EQ(form->unit().port(), unit.portName());
        setSpinValue("SpinEdit2", 555);
        other.setSettings(c.otherHoldsTheWrite ? written : sample_unit::sampleSettings());
        if (c.otherAnswersTheReRead) {
            // Clearing the faults before the write lets the other unit answer the re-read's
            // greeting, and being first in the list it is then the one the window connects to.
            other.setFaults({});
        }

        click("Button5");
        form->Timer1Timer();

        // Greeted at the start, silent there, and let go.
        QByteArray toOther("\x55\xFA");
        QByteArray toUnit = QByteArray("\x55\x15\x40") + sample_unit::settingsBlock(written) + "\xFA";
        QStringList log{log_texts::kFound};
        if (c.otherAnswersTheReRead) {
            // When the other unit answers, it gets a greeting and a read, and the unit written to
            // is not greeted again. When it stays silent it gets another greeting and release, and
            // the greeting and read go to the unit written to.
            toOther += "\x55\x15";
            log << log_texts::kWriteCheckImpossible.arg(other.portName());
            EXPECT_EQ(form->unit().port(), other.portName());
        } else {
            toOther += "\x55\xFA";
            toUnit += "\x55\x15";
            log << log_texts::kSettingsVerified;
        }
        EXPECT_EQ(logLines(), log);
        // Both simulators must have finished with their input before their records and the stored
        // settings are compared.
        ASSERT_TRUE(unit.waitIdle(5s));
        ASSERT_TRUE(other.waitIdle(5s));
        EXPECT_EQ(unit.receivedBytes(), toUnit);
        EXPECT_EQ(other.receivedBytes(), toOther);
        EXPECT_EQ(unit.settings(), written);
        // The window may still hold the other unit's port, and that simulator is destroyed at the
        // end of this iteration, so the window has to go first.
        form.reset();
    }
}

TEST_F(FormSettingsTest, FullRangeValuesGoOutWithTheirHighByte) {
    startForm();
    setSpinValue("SpinEdit2", 4096);
    unit.clearReceived();
    click("Button5");
    ASSERT_TRUE(unit.waitForReceived(3, 1s));
    // 4096 is 0x1000, so the two bytes after the command are 10 and 00; sending only the low byte
    // would turn the largest value into 0.
    EXPECT_EQ(unit.receivedBytes().mid(1, 2), QByteArray("\x10\x00", 2));
}

TEST_F(FormSettingsTest, AWriteThatDidNotGoOutSaysSo) {
    startForm();
    unit.unplug();
    click("Button5");
    form->Timer1Timer();
    // The re-read scans the old name, which is gone: the log keeps what the write left.
    EXPECT_EQ(logLines().mid(logLines().size() - 2),
              (QStringList{log_texts::kPleaseWait, log_texts::kWriteError}));
    EXPECT_TRUE(enabled("Button1"));
}

TEST_F(FormSettingsTest, APulledCableFailsLikeAClosedLinkUntilReadFindsTheUnitAgain) {
    startForm();
    unit.unplug();

    // The first failed read closes the port, and the second then behaves as on a link that was
    // never open: found, then read error.
    click("Button7");
    EXPECT_EQ(logLines().last(), log_texts::kReadError);
    EXPECT_FALSE(form->unit().connected());
    click("Button7");
    EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{log_texts::kFound, log_texts::kReadError}));

    ASSERT_TRUE(unit.replug());
    // Button1 scans the ports afresh, which Button7 does not, so only this click can find the
    // replugged unit. It also clears the log, leaving the single found line.
    click("Button1");
    EXPECT_EQ(logLines(), QStringList{log_texts::kFound});
    EXPECT_TRUE(enabled("Button5"));
    EXPECT_EQ(form->unit().port(), unit.portName());
}

TEST_F(FormSettingsTest, CalibrationRunsTheBarThroughEveryStep) {
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<int> positionsDuringSleeps;
    // Stays null while the window starts, so the callback, which captures it by reference, ignores
    // the bar during the start's own pauses. Those pauses are recorded too and are cleared before
    // the calibration.
    QProgressBar* bar = nullptr;
    startForm(std::nullopt, [&](std::chrono::milliseconds duration) {
        sleeps.push_back(duration);
        if (bar) {
            EXPECT_FALSE(bar->isHidden());
            positionsDuringSleeps.push_back(bar->value());
        }
    });
    bar = control<QProgressBar>("ProgressBar1");
    sleeps.clear();
    QSignalSpy positions(bar, &QProgressBar::valueChanged);
    unit.clearReceived();

    click("Button8");

    ASSERT_TRUE(unit.waitForReceived(1, 1s));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x17"));
    // The callback returns at once, so the test checks the number and length of the waits without
    // spending the time.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(kCalibrationSteps, kCalibrationStep));
    // The spy sees only changes, from 1 up to kCalibrationSteps - 1, so the starting 0 is added by
    // hand. With five steps the bar would show 0, 1, 2, 3, 4 and never reach its maximum of 5, and
    // during the fifth wait it would still show 3.
    std::vector<int> shown{0};
    for (const QList<QVariant>& signal : positions) {
        shown.push_back(signal.at(0).toInt());
    }
    std::vector<int> everyStep(kCalibrationSteps);
    std::iota(everyStep.begin(), everyStep.end(), 0);
    EXPECT_EQ(shown, everyStep);
    EXPECT_EQ(bar->maximum(), kCalibrationSteps);
    // The bar moves after each wait: during the last one it still shows the step before.
    EXPECT_EQ(positionsDuringSleeps.back(), kCalibrationSteps - 2);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(enabled("Button1"));
}

// The cable pulled during the calibration: the window stops waiting for a unit that is gone.
TEST_F(FormSettingsTest, ACalibrationWhosePortGoesStopsWaiting) {
    int steps = 0;
    // The unit's other pauses are waited for real: a loaded machine must not cost the greeting.
    startForm(std::nullopt, [&](std::chrono::milliseconds duration) {
        // The length of the pause tells calibration steps from the other pauses, so only the
        // former are counted and skipped.
        if (duration != kCalibrationStep) {
            threadSleep(duration);
        } else if (++steps == 3) {
            unit.unplug();
        }
    });
    ASSERT_EQ(form->unit().port(), unit.portName()) << "the unit was not found";

    click("Button8");

    // The port goes during the third wait, so a count of exactly 3 shows that no further wait was
    // begun.
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(hidden("ProgressBar1"));
    EXPECT_TRUE(enabled("Button1"));
}

// Calibration on a port that is closed or gone: the command reached no unit, so there is nothing to
// wait 30 s for. Each case first checks that the window is where its name says.
TEST_F(FormSettingsTest, ACalibrationThatReachedNoUnitSaysSoAndDoesNotWait) {
    struct Case {
        const char* name;
        bool unitListed;
        std::function<void()> before;
    };
    const std::vector<Case> cases{
        {"no unit found", false,
         [this] {
             EXPECT_EQ(logLines(), QStringList{memoAtStart()});
             EXPECT_FALSE(form->unit().connected());
             EXPECT_TRUE(unit.receivedBytes().isEmpty());
         }},
        {"within the 3 s after a write", true,
         [this] {
             click("Button5");
             EXPECT_EQ(logLines().last(), log_texts::kPleaseWait);
             EXPECT_FALSE(form->unit().connected()) << "the write let the port go";
             // Greeting and read (2), write command (1), the 28-byte block and the release (1)
             // make 32 bytes. A failed ASSERT here leaves only this lambda, and the test body
             // carries on after it.
             ASSERT_TRUE(unit.waitForReceived(2 + 1 + kSettingsBlockSize + 1, 1s));
             // The bytes are plain char, where 0xFA is negative if char is signed, so the command
             // is cast to char for the two to compare equal.
             EXPECT_EQ(unit.receivedBytes().back(), static_cast<char>(CMD_RELEASE));
         }},
        // Last: the unit stays unplugged.
        {"cable pulled", true,
         [this] {
             unit.unplug();
             EXPECT_TRUE(form->unit().connected()) << "the window still holds the port";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::chrono::milliseconds> sleeps;
        form.reset();
        unit.clearReceived();
        // The pauses before the calibration are waited for real: a loaded machine must not cost the
        // greeting.
        startForm(c.unitListed ? std::nullopt : std::optional<QStringList>(QStringList{}),
                  [&](std::chrono::milliseconds duration) {
                      sleeps.push_back(duration);
                      if (duration != kCalibrationStep) {
                          threadSleep(duration);
                      }
                  });
        if (c.unitListed) {
            ASSERT_EQ(form->unit().port(), unit.portName()) << "the unit was not found";
            ASSERT_EQ(logLines(), QStringList{log_texts::kFound});
        }
        c.before();
        // Button1 may already be enabled at this point, as in the case without a unit. Disabling
        // it by hand makes the check below prove that the failed calibration enabled it.
        control<QPushButton>("Button1")->setEnabled(false);
        // The pauses of the start and of the preparation have been recorded as well; after
        // clearing, an empty list means that the calibration itself did not wait at all.
        sleeps.clear();
        unit.clearReceived();

        click("Button8");

        EXPECT_EQ(logLines().last(), log_texts::kWriteError);
        EXPECT_TRUE(sleeps.empty());
        EXPECT_TRUE(hidden("ProgressBar1"));
        EXPECT_TRUE(enabled("Button1"));
        EXPECT_FALSE(unit.receivedBytes().contains(static_cast<char>(CMD_CALIBRATE)));
    }
}

// From "Запись" until its re-read is over the port is closed: nothing may offer a second write.
TEST_F(FormSettingsTest, AWriteStaysLockedUntilItsReReadIsOver) {
    startForm();
    click("Button5");
    // The same tick is tried on both sides of the re-read: it must not unlock the write button
    // while the port is closed, and must not lock it once the re-read has succeeded.
    form->Timer3Timer();
    EXPECT_FALSE(enabled("Button5")) << "a tick with the test off";

    form->Timer1Timer();
    EXPECT_EQ(logLines().last(), log_texts::kSettingsVerified);
    EXPECT_TRUE(enabled("Button5"));
    form->Timer3Timer();
    EXPECT_TRUE(enabled("Button5"));
}

TEST_F(FormSettingsTest, ExitReleasesTheUnitAndClosesTheWindow) {
    startForm();
    // A window that was never shown is not visible anyway, so it is shown first to give the last
    // check a meaning.
    form->show();
    unit.clearReceived();
    click("Button2");
    ASSERT_TRUE(unit.waitForReceived(1, 1s));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\xFA"));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormSettingsTest, FrequencyReadoutInTheCLocale) {
    startForm(QStringList{});
    auto* trackBar = control<QSlider>("TrackBar1");
    trackBar->setValue(10);
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), "50");
    trackBar->setValue(2);
    // The digits are those of a single-precision value printed to 15 significant digits; a double
    // would give 83.3333333333333. Changing the precision of the calculation therefore changes the
    // text and fails here. The readout falls as the code rises: code 2 gives about 83.33, code 10
    // gives 50.
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), "83.3333282470703");
}

TEST_F(FormSettingsTest, PlusAndMinusStepTheFrequencyWithinItsLimits) {
    startForm(QStringList{});
    auto* trackBar = control<QSlider>("TrackBar1");
    click("Button4");  // "+" steps down: the readout rises
    EXPECT_EQ(trackBar->value(), kMinFrequencyCode);
    click("Button3");
    // Button3 raises the code by one, here from 2 to 3, and at the upper limit of 100 a further
    // click leaves it where it is.
    EXPECT_EQ(trackBar->value(), kMinFrequencyCode + 1);
    trackBar->setValue(kMaxFrequencyCode);
    click("Button3");
    EXPECT_EQ(trackBar->value(), kMaxFrequencyCode);
}

}  // namespace
