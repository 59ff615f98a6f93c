#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <optional>
#include <vector>

#include "bare_pty.h"
#include "protocol.h"
#include "serial_link.h"
#include "sleeper.h"
#include "unit_client.h"
#include "unit_simulator.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// Bounds only a failure: the unit is idle within milliseconds.
constexpr std::chrono::milliseconds kIdleWait = 5s;

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        unit.setDrifting(false);
        ASSERT_TRUE(unit.start()) << unit.errorString().toStdString();
        ASSERT_EQ(link.open(unit.portName()).result, OpenResult::Opened);
    }

    // Declared before the link so that it is destroyed after it: members go in reverse order, and
    // the port's other end outlives the link.
    sim::UnitSimulator unit;
    SerialLink link;
};

TEST_F(SerialLinkTest, ReadsAWholeReplyIntoTheBufferFromByteZero) {
    // The fill is a marker: a read that ran one byte past the reply would overwrite the 0xEE
    // checked at the end.
    link.IoBuffer.fill(0xEE);
    link.SendCommand(CMD_READ_SETTINGS);
    EXPECT_EQ(link.CommandByte, CMD_READ_SETTINGS);
    EXPECT_EQ(link.BytesWritten, 1u);
    EXPECT_EQ(link.ReadReply(kSettingsReplySize), kSettingsReplySize);
    const SettingsReply reply = decodeSettingsReply(link.IoBuffer.data());
    EXPECT_EQ(reply.settings, unit.settings());
    EXPECT_EQ(reply.calibration, unit.calibration());
    EXPECT_EQ(link.IoBuffer[kSettingsReplySize], 0xEE) << "nothing beyond the reply is touched";
}

TEST_F(SerialLinkTest, AShortReplyReturnsWhatArrivedWithinTheReadTimePerByte) {
    sim::Faults faults;
    faults.replyLength = 5;
    unit.setFaults(faults);
    link.SendCommand(CMD_READ_SETTINGS);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link.ReadReply(kSettingsReplySize), 5u);
    // Less a little for the clocks' grain.
    const auto readTime = replyDeadline(kSettingsReplySize) - 10ms;
    EXPECT_GE(clock.elapsed(), readTime.count());
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(SerialLinkTest, AStaleByteNeverShiftsTheNextReply) {
    // The level reply is left unread, as after a read that gave up early.
    link.SendCommand(CMD_LEVEL);
    // Its reply sent: the bytes wait on the line.
    ASSERT_TRUE(unit.waitIdle(kIdleWait));

    link.SendCommand(CMD_READ_SETTINGS);
    ASSERT_EQ(link.ReadReply(kSettingsReplySize), kSettingsReplySize);
    EXPECT_EQ(checkSettingsReply(link.IoBuffer.data(), link.BytesRead), SettingsReplyCheck::Accepted);
    EXPECT_EQ(decodeSettingsReply(link.IoBuffer.data()).settings, unit.settings());
}

TEST_F(SerialLinkTest, WritesTheBufferInOneBlock) {
    UnitSettings settings = unit.settings();
    settings.range = {1, 2, 3, 4096};
    link.SendCommand(CMD_WRITE_SETTINGS);
    encodeSettingsBlock(settings, link.IoBuffer.data());
    EXPECT_EQ(link.WriteBuffer(kSettingsBlockSize), kSettingsBlockSize);
    ASSERT_TRUE(unit.waitForReceived(1 + kSettingsBlockSize, kIdleWait));
    EXPECT_EQ(unit.settings(), settings);
}

TEST_F(SerialLinkTest, AClosedLinkMovesNothing) {
    link.close();
    EXPECT_FALSE(link.isOpen());
    // A file opened now may well get the descriptor number the port had.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());

    link.IoBuffer.fill(0x42);
    link.SendCommand(CMD_MEASURE);
    EXPECT_EQ(link.BytesWritten, 0u);
    EXPECT_EQ(link.ReadReply(kMeasurementFrameSize), 0u);
    EXPECT_EQ(link.BytesRead, 0u);
    EXPECT_EQ(link.WriteBuffer(kSettingsBlockSize), 0u);
    EXPECT_EQ(link.IoBuffer[0], 0x42) << "the buffer keeps what it held";
    link.IoBuffer[0] = 0;
    EXPECT_EQ(link.ReadByte(), 0);

    EXPECT_EQ(file.size(), 0);
    ASSERT_TRUE(unit.waitIdle(kIdleWait));
    EXPECT_TRUE(unit.receivedBytes().isEmpty());
}

TEST_F(SerialLinkTest, APulledCableLeavesAClosedLink) {
    unit.unplug();
    link.SendCommand(CMD_MEASURE);
    EXPECT_EQ(link.ReadReply(kMeasurementFrameSize), 0u);
    EXPECT_FALSE(link.isOpen());
    link.SendCommand(CMD_MEASURE_DONE);
    EXPECT_EQ(link.BytesWritten, 0u);

    ASSERT_TRUE(unit.replug());
    EXPECT_EQ(link.open(unit.portName()).result, OpenResult::Opened);
    link.SendCommand(CMD_HELLO);
    EXPECT_EQ(link.ReadByte(), HELLO_ACK);
}

// An FTDI adapter holds the level poll's two bytes for its latency timer, 16 ms unless set lower: the
// reading is taken as long as its bytes come within the unit's time and that latency.
TEST(LevelPoll, TakesAReplyTheAdaptersLatencyTimerHeldBack) {
    sim::UnitSimulator unit;
    unit.setDrifting(false);
    unit.setLevels({100, 2100, 300, 400});
    ASSERT_TRUE(unit.start()) << unit.errorString().toStdString();
    UnitClient client(threadSleep);
    ASSERT_TRUE(client.find({unit.portName()}).found);
    struct Case {
        const char* name;
        std::chrono::milliseconds late;
        std::optional<std::uint16_t> level;
    };
    const std::vector<Case> cases{
        {"at once", 0ms, 2100},
        {"after the latency timer and the reply's two bytes", 17ms, 2100},
        // Just past the unit's own time, leaving most of the latency timer as slack for a loaded machine.
        {"after the latency timer, late for the unit too", kReadTimePerByte * kLevelReplySize + 1ms, 2100},
        // Last: its bytes come well after the poll has given up, even a poll a loaded machine runs late.
        {"after the deadline", replyDeadline(kLevelReplySize) + 250ms, std::nullopt},
    };
    for (const Case& c : cases) {
        sim::Faults faults;
        faults.replyDelay = c.late;
        unit.setFaults(faults);
        EXPECT_EQ(client.pollLevel(), c.level) << c.name;
    }
}

TEST(SerialLinkOpen, ReportsWhatCouldNotBeOpened) {
    SerialLink link;
    EXPECT_EQ(link.open(QStringLiteral("/dev/zorvik-no-such-port")).result, OpenResult::Missing);
    EXPECT_FALSE(link.isOpen());
    BarePty pty;
    ASSERT_EQ(link.open(pty.portName()).result, OpenResult::Opened);
    SerialLink second;
    EXPECT_EQ(second.open(pty.portName()).result, OpenResult::Busy) << "the port is held";
}

}  // namespace
