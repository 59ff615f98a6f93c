#include <QCheckBox>

#include "form_fixture.h"
#include "log_texts.h"
#include "protocol.h"
#include "serial_link.h"
#include "trend_chart.h"

using namespace zorvik;
using namespace std::chrono_literals;

// Cases the soak against a faulty unit turned up, each kept as the smallest exchange that shows it.
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

class FormFaultsTest : public FormFixture {
protected:
    std::vector<int> shown() {
        std::vector<int> values;
        for (const char* field : {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"}) {
            values.push_back(spinValue(field));
        }
        return values;
    }
};

// A stray byte before a frame shifts it by one. Read as the frame it is 1, 1, 1, 1 with a matching
// checksum (4 = 01 + 01 + 01 + 01); the unit sent 256, 256, 256, 260.
TEST_F(FormFaultsTest, AFrameWithAStrayByteBeforeItIsNoMeasurement) {
    startForm();
    control<QCheckBox>("CheckBox1")->setChecked(true);
    unit.scriptReply(CMD_MEASURE, hex("00 010001000100010404"));

    form->Timer3Timer();

    EXPECT_EQ(logLines().last(), log_texts::kReceiveError);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(control<TrendChart>("Chart1")->measuredSeries().y(0), 0.0);
}

// The soak's first find: a level reply shifted by a stray byte read as 0xA508, held at the readout's top
// for thousands of polls.
TEST_F(FormFaultsTest, ALevelReplyWithAStrayByteBeforeItIsNoReading) {
    startForm();
    click("Button6");
    unit.scriptReply(CMD_LEVEL, hex("a5 0805"));
    form->Timer2Timer();
    EXPECT_EQ(spinValue("SpinEdit14"), 0);

    unit.scriptReply(CMD_LEVEL, hex("0805"));
    form->Timer2Timer();
    EXPECT_EQ(spinValue("SpinEdit14"), 0x0805);
}

// Shifted by one, the interval's low byte (0 here) lands on the status byte: the reply looked accepted.
TEST_F(FormFaultsTest, ASettingsReplyWithAStrayByteBeforeItIsAReadError) {
    UnitSettings settings = unit.settings();
    settings.intervalMinutes = 0x0100;
    unit.scriptReply(CMD_READ_SETTINGS, hex("07") + settingsReplyBytes(settings));

    startForm();

    EXPECT_EQ(logLines(), (QStringList{log_texts::kFound, log_texts::kReadError}));
    EXPECT_FALSE(enabled("Button5"));
    EXPECT_EQ(spinValue("SpinEdit1"), 0);
}

TEST_F(FormFaultsTest, TheLinkCountsBytesThatCameWithAReplyBeyondItsLength) {
    SerialLink link;
    ASSERT_EQ(link.open(unit.portName()).result, OpenResult::Opened);
    unit.scriptReply(CMD_LEVEL, hex("a5 0805"));
    link.SendCommand(CMD_LEVEL);
    EXPECT_EQ(link.ReadReply(kLevelReplySize), 3u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(link.IoBuffer.data()), 3), hex("a50805"));

    link.SendCommand(CMD_LEVEL);
    EXPECT_EQ(link.ReadReply(kLevelReplySize), kLevelReplySize);
}

}  // namespace
