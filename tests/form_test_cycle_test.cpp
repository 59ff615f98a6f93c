/*
 * Drives the window's measuring tick and its live readout by calling their timer handlers
 * directly, against a simulated unit whose replies the tests script. One call of Timer3Timer is
 * one tick of the test cycle, and its effects are read back from the fields, the chart series, the
 * log and the bytes the unit received. One call of Timer2Timer is one poll of the live level,
 * whose held peak lives in the window between polls. A form must be started before a handler is
 * called, and the tick measures only while CheckBox1 is checked. The last two tests check the peak
 * and last-good rules as plain functions, without a window.
 */
#include <QCheckBox>

#include "form_fixture.h"
#include "frame_bytes.h"
#include "last_good.h"
#include "log_texts.h"
#include "peak_hold.h"
#include "protocol.h"
#include "settings_file.h"
#include "tick_marks.h"
#include "trend_chart.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

const char* const kMeasurementFields[] = {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"};
const char* const kCharts[] = {"Chart1", "Chart2", "Chart3", "Chart4"};
// Button1 is left out on purpose: the test must not change its state.
const char* const kLockedDuringTest[] = {"Button5", "Button8", "Button7", "Button2"};
// Bounds only a failure: the unit is idle within milliseconds.
constexpr std::chrono::milliseconds kIdleWait = 5s;

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, at which a
// QByteArray made from a plain string literal would end.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

class TestCycleTest : public FormFixture {
protected:
    // The order matters: the start itself talks to the unit, so what was received is cleared last
    // and a test then sees only its ticks' bytes.
    void startTest() {
        startForm();
        control<QCheckBox>("CheckBox1")->setChecked(true);
        unit.clearReceived();
    }

    // The four measurement fields in line order, as the last tick left them.
    std::vector<int> shown() {
        std::vector<int> values;
        for (const char* field : kMeasurementFields) {
            values.push_back(spinValue(field));
        }
        return values;
    }

    // Counts lines from 0, unlike the messages, which print line + 1.
    TrendChart* chart(int line) { return control<TrendChart>(kCharts[line]); }

    // The y values of the measured series, oldest first. Its size is therefore also the number of
    // points since the chart was made or cleared.
    std::vector<double> plotted(int line) {
        const TrendSeries& series = chart(line)->measuredSeries();
        std::vector<double> values;
        for (int i = 0; i < series.count(); ++i) {
            values.push_back(series.y(i));
        }
        return values;
    }

    // A first tick that shows 100, 200, 300, 400.
    void tickKnownValues() {
        // The levels differ from line to line, so a repeated level also proves that it came from
        // its own line.
        unit.scriptReply(CMD_MEASURE, toBytes(encodeMeasurementFrame({100, 200, 300, 400})));
        form->Timer3Timer();
        ASSERT_EQ(shown(), (std::vector<int>{100, 200, 300, 400}));
    }
};

// The bytes are pairs, high byte first: 0x01 0x02 is 258 and 0x07 0x08 is 1800. The ninth is the
// sum of the low bytes, 2 + 4 + 6 + 8 = 20 = 0x14, so the frame passes and nothing is logged.
TEST_F(TestCycleTest, AGoodFrameIsShownAndPlotted) {
    startTest();
    const QStringList logBefore = logLines();
    unit.scriptReply(CMD_MEASURE, bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x14}));

    form->Timer3Timer();

    EXPECT_EQ(shown(), (std::vector<int>{258, 772, 1286, 1800}));
    EXPECT_EQ(plotted(0), std::vector<double>{258});
    EXPECT_EQ(plotted(3), std::vector<double>{1800});
    EXPECT_EQ(logLines(), logBefore);
    // The release byte may reach the simulator after the handler has returned, so both bytes are
    // awaited before they are compared.
    ASSERT_TRUE(unit.waitForReceived(2, kIdleWait));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x18\x19"));
    const auto received = unit.received();
    // Less a little for the clocks' grain.
    EXPECT_GE(received[1].at - received[0].at, kMeasureDoneDelay - 5ms)
        << "the unit gets its pause before the release";
}

// A tick that measured a line not at all repeats its last good level there, plots it with its mark, and
// still releases the unit.
TEST_F(TestCycleTest, ATickThatDidNotMeasureALineRepeatsItsLastGoodLevelWithAMark) {
    struct Case {
        const char* name;
        QByteArray reply;
        // Only the lines the second tick adds. The checksum line ends with the computed sum, then
        // the received one: 20 against 0x15 = 21.
        QStringList logged;
        std::vector<int> shown;
        // The marks on the second point, one for each line. A failed frame marks all four, a level
        // over the limit just its own line.
        std::vector<TickMark> marks;
    };
    const Case cases[] = {
        {"checksum mismatch",
         bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x15}),
         {log_texts::kMeasurementChecksumError + "20:21"},
         {100, 200, 300, 400},
         {TickMark::Failed, TickMark::Failed, TickMark::Failed, TickMark::Failed}},
        {"line 1 over the limit",
         toBytes(encodeMeasurementFrame({kMaxPlausibleLevel + 1, 772, 1286, 1800})),
         {},
         {100, 772, 1286, 1800},
         {TickMark::OverLimit, TickMark::None, TickMark::None, TickMark::None}},
        {"line 2 over the limit",
         toBytes(encodeMeasurementFrame({1, kMaxPlausibleLevel + 1, 3, 4})),
         {},
         {1, 200, 3, 4},
         {TickMark::None, TickMark::OverLimit, TickMark::None, TickMark::None}},
        // A frame too short to hold a checksum is a receive error, never a checksum line.
        {"short frame",
         bytes({0x01, 0x02, 0x03}),
         {log_texts::kReceiveError},
         {100, 200, 300, 400},
         {TickMark::Failed, TickMark::Failed, TickMark::Failed, TickMark::Failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the form anew for each case, so point 0 is the known tick and point 1 the case's.
        startTest();
        tickKnownValues();
        // The known tick's release byte must have arrived before the clearing, or it would be
        // counted among the second tick's bytes.
        ASSERT_TRUE(unit.waitIdle(kIdleWait));
        unit.clearReceived();
        const int linesBefore = logLines().size();
        unit.scriptReply(CMD_MEASURE, c.reply);

        form->Timer3Timer();

        EXPECT_EQ(logLines().mid(linesBefore), c.logged);
        EXPECT_EQ(shown(), c.shown);
        for (int line = 0; line < kLineCount; ++line) {
            const TrendSeries& series = chart(line)->measuredSeries();
            const auto at = static_cast<std::size_t>(line);
            EXPECT_EQ(plotted(line), (std::vector<double>{100.0 * (line + 1), double(c.shown[at])}))
                << "line " << line + 1;
            EXPECT_EQ(series.mark(1), c.marks[at]) << "line " << line + 1;
            EXPECT_EQ(series.mark(0), TickMark::None) << "the first tick was measured";
        }
        ASSERT_TRUE(unit.waitForReceived(2, kIdleWait));
        EXPECT_EQ(unit.receivedBytes(), QByteArray("\x18\x19"));
    }
}

// With no good level yet there is nothing to repeat, so the fields stay at 0, yet each tick still
// plots a point. The first log line belongs to the start and is skipped.
TEST_F(TestCycleTest, WithoutAUnitEveryTickIsAReceiveErrorShowingZeros) {
    startForm(QStringList{});
    control<QCheckBox>("CheckBox1")->setChecked(true);
    form->Timer3Timer();
    form->Timer3Timer();
    EXPECT_EQ(logLines().mid(1), (QStringList{log_texts::kReceiveError, log_texts::kReceiveError}));
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(plotted(0), (std::vector<double>{0, 0}));
}

TEST_F(TestCycleTest, TheTestLocksTheConflictingButtonsAndFreesThemWhenSwitchedOff) {
    startForm();
    auto* test = control<QCheckBox>("CheckBox1");
    // Noted before the test is switched on, because the expectation is that it stays the same,
    // whichever state that is.
    const bool readButton = enabled("Button1");
    test->setChecked(true);
    form->Timer3Timer();
    for (const char* button : kLockedDuringTest) {
        EXPECT_FALSE(enabled(button)) << button;
    }
    EXPECT_EQ(enabled("Button1"), readButton);

    test->setChecked(false);
    // The last tick's measure-done byte may still be on its way through the pseudo-terminal.
    ASSERT_TRUE(unit.waitIdle(kIdleWait));
    // Taken only once the unit is idle, so a late byte of the last tick can't pass for one sent
    // with the test off.
    const QByteArray before = unit.receivedBytes();
    form->Timer3Timer();
    for (const char* button : kLockedDuringTest) {
        EXPECT_TRUE(enabled(button)) << button;
    }
    EXPECT_EQ(unit.receivedBytes(), before) << "a tick with the test off talks to nobody";
}

// Unlocking after a test must not enable Button5 unless the settings were read. Three starts
// without a good read are tried: no port, a port that does not exist, and a unit with faulty
// replies.
TEST_F(TestCycleTest, ATickWithTheTestOffNeverOffersToWriteBlankedFields) {
    for (const auto& ports : {QStringList{}, QStringList{QStringLiteral("/dev/zorvik-no-such-port")}}) {
        startForm(ports);
        form->Timer3Timer();
        EXPECT_FALSE(enabled("Button5"));
        EXPECT_TRUE(enabled("Button8"));
        EXPECT_TRUE(enabled("Button7"));
        EXPECT_TRUE(enabled("Button2"));
    }
    // The faults are set before the form starts, since it is the start's own read that has to
    // fail.
    sim::Faults faults;
    faults.replyLength = 3;
    unit.setFaults(faults);
    startForm();
    form->Timer3Timer();
    EXPECT_FALSE(enabled("Button5")) << "the settings read failed";
}

// Both series of a chart get one point a tick. Until a chart is cleared, the index and the sample
// number run together: 0, 1, 2.
TEST_F(TestCycleTest, PointsCarryTheirIndexAndTheSampleNumber) {
    startTest();
    for (int tick = 0; tick < 3; ++tick) {
        form->Timer3Timer();
    }
    for (int line = 0; line < 4; ++line) {
        for (const TrendSeries* series : {&chart(line)->measuredSeries(), &chart(line)->calibrationSeries()}) {
            ASSERT_EQ(series->count(), 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(series->x(i), i);
                EXPECT_EQ(series->label(i), i);
            }
        }
    }
}

// Ten ticks use up the sample numbers 0 to 9. After the clearing, the eleventh tick gives chart 2
// a point at x 0 with label 10, while the other charts reach eleven points and carry the same
// label at index 10.
TEST_F(TestCycleTest, ClearingOneChartRestartsItsPointsButNotTheSampleNumbers) {
    startForm(QStringList{});
    control<QCheckBox>("CheckBox1")->setChecked(true);
    for (int tick = 0; tick < 10; ++tick) {
        form->Timer3Timer();
    }
    click("Button10");
    EXPECT_EQ(chart(1)->measuredSeries().count(), 0);
    EXPECT_EQ(chart(1)->calibrationSeries().count(), 0);
    form->Timer3Timer();

    for (const TrendSeries* series : {&chart(1)->measuredSeries(), &chart(1)->calibrationSeries()}) {
        ASSERT_EQ(series->count(), 1);
        EXPECT_EQ(series->x(0), 0);
        EXPECT_EQ(series->label(0), 10);
    }
    for (int line : {0, 2, 3}) {
        EXPECT_EQ(chart(line)->measuredSeries().count(), 11);
        EXPECT_EQ(chart(line)->calibrationSeries().count(), 11);
        EXPECT_EQ(chart(line)->measuredSeries().label(10), 10);
    }
}

TEST_F(TestCycleTest, TheGreenSeriesFollowTheCalibrationFields) {
    unit.setCalibration({1001, 1002, 1003, 1004});
    startTest();
    form->Timer3Timer();
    setSpinValue("SpinEdit16", 2222);
    form->Timer3Timer();
    const std::vector<std::vector<double>> expected{{1001, 1001}, {1002, 2222}, {1003, 1003}, {1004, 1004}};
    for (int line = 0; line < 4; ++line) {
        const TrendSeries& series = chart(line)->calibrationSeries();
        EXPECT_EQ((std::vector<double>{series.y(0), series.y(1)}), expected[line]) << line;
    }
}

// The first form reads a unit and the second has none, so the zeros also show that no calibration
// carries over from one form to the next.
TEST_F(TestCycleTest, CalibrationValuesNeverReadRunAlongZero) {
    startTest();
    form->Timer3Timer();
    // Without a read (no unit) the calibration fields stay 0.
    startForm(QStringList{});
    control<QCheckBox>("CheckBox1")->setChecked(true);
    form->Timer3Timer();
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(chart(line)->calibrationSeries().y(0), 0);
    }
}

// An int, so the expected readouts below can be computed without mixing in unsigned values.
constexpr int kDecay = static_cast<int>(kPeakDecay);

class LiveReadoutTest : public FormFixture {
protected:
    // Scripts each level as two bytes, high byte first (500 is 0x01 0xF4), polls once and notes
    // the field. The held peak is not reset here, so a second call goes on from where the first
    // ended.
    std::vector<int> poll(std::initializer_list<int> levels) {
        std::vector<int> readout;
        for (int level : levels) {
            unit.scriptReply(CMD_LEVEL, bytes({level >> 8, level & 0xFF}));
            form->Timer2Timer();
            readout.push_back(spinValue("SpinEdit14"));
        }
        return readout;
    }
};

// With a decay of 10 the readout goes 500, 490, 480. A level of 485 then beats the fallen peak and
// is shown at once; measured against the old 500 it would have given 470.
TEST_F(LiveReadoutTest, HoldsThePeakAndLetsItFallByTheDecayPerPoll) {
    startForm();
    click("Button6");
    EXPECT_FALSE(hidden("SpinEdit14"));
    constexpr int kPeak = 500;
    EXPECT_EQ(poll({kPeak, 300, 300}), (std::vector<int>{kPeak, kPeak - kDecay, kPeak - 2 * kDecay}));
    // Above the fallen peak, below the first one.
    EXPECT_EQ(poll({kPeak - 2 * kDecay + 5}), std::vector<int>{kPeak - 2 * kDecay + 5});
}

// A held 7 is less than one step and drops to 0, not to a negative value. A held 1 is the
// exception and stays 1 for as long as the level is 0.
TEST_F(LiveReadoutTest, NeverFallsBelowZeroAndLeavesOneAlone) {
    startForm();
    click("Button6");
    constexpr int kBelowOneStep = kDecay - 3;
    EXPECT_EQ(poll({kBelowOneStep, 0, 0}), (std::vector<int>{kBelowOneStep, 0, 0}));
    EXPECT_EQ(poll({1, 0, 0}), (std::vector<int>{1, 1, 1}));
}

// The level itself may be larger than the field can show; the readout stops at the field's
// maximum.
TEST_F(LiveReadoutTest, ShowsAtMostTheFieldsRange) {
    startForm();
    click("Button6");
    EXPECT_EQ(poll({5000}), std::vector<int>{kMaxSettingValue});
}

// Without the restart, the old 800 would have decayed to 790 and hidden the new 300.
TEST_F(LiveReadoutTest, TogglingRestartsFromZero) {
    startForm();
    click("Button6");
    poll({800});
    click("Button6");
    EXPECT_TRUE(hidden("SpinEdit14"));
    click("Button6");
    EXPECT_EQ(poll({300}), std::vector<int>{300});
}

// The held value must not decay either: the readout stays 600, where a poll that read 0 would have
// shown 590.
TEST_F(LiveReadoutTest, AShortReplyIsNoReading) {
    startForm();
    click("Button6");
    poll({600});
    // Half a reply over the last one's bytes would read 0x7F58.
    unit.scriptReply(CMD_LEVEL, bytes({0x7F}));
    form->Timer2Timer();
    EXPECT_EQ(spinValue("SpinEdit14"), 600);
}

// If the peak of 900 were kept, the poll would show 890 and not 200.
TEST_F(LiveReadoutTest, ReadAgainResetsTheHeldValue) {
    startForm();
    click("Button6");
    poll({900});
    click("Button7");
    EXPECT_EQ(poll({200}), std::vector<int>{200});
}

// The rules the window and the checkers share, on their own.
TEST(PeakHold, TakesAHigherLevelAtOnceAndOtherwiseFallsByTheDecay) {
    struct Case {
        std::uint32_t held;
        std::uint32_t level;
        std::uint32_t next;
    };
    // An equal level counts as not higher, so 500 then 500 falls to 490. The fall does not stop at
    // the level: 10 then 3 gives 0. Only a held 1 is spared, while 2 goes to 0.
    const Case cases[] = {
        {0, 0, 0},   {0, 500, 500}, {500, 501, 501}, {500, 500, 490}, {500, 0, 490},
        {5, 0, 0},   {10, 3, 0},    {11, 3, 1},      {1, 0, 1},       {2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextPeak(c.held, c.level), c.next) << c.held << " then " << c.level;
    }
}

TEST(LastGood, ALineTakesItsLevelOnlyWhereTheTickMeasuredIt) {
    struct Case {
        const char* name;
        TickStatus status;
        std::uint8_t overLimitMask;
        std::array<int, kLineCount> shown;
    };
    const std::array<int, kLineCount> before{1, 2, 3, 4};
    const Case cases[] = {
        {"measured", TickStatus::Measured, 0, {100, 200, 300, 400}},
        {"lines 1 and 4 over the limit", TickStatus::OverLimit, 0b1001, {1, 200, 300, 4}},
        {"a receive error", TickStatus::ReceiveError, 0, before},
        {"a checksum error", TickStatus::ChecksumError, 0, before},
    };
    for (const Case& c : cases) {
        RecordedTick tick;
        tick.status = c.status;
        tick.overLimitMask = c.overLimitMask;
        // The same levels go into every case, failed ones too, so only the status and the mask can
        // decide whether they are taken.
        tick.levels = {100, 200, 300, 400};
        EXPECT_EQ(lastGoodAfter(before, tick), c.shown) << c.name;
    }
}

}  // namespace
