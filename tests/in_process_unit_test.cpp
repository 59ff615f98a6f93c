/*
 * Drives an in-process unit through the transports it hands out. The first test opens ports
 * directly and pins what each attempt returns; the second puts a SerialLink on top and plays one
 * session of greeting, settings read, write and re-read, measurement and release. Replies land in
 * the link's IoBuffer, and the unit's record of received bytes is compared at the end, so an
 * extra, missing or reordered send fails there.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <memory>
#include <vector>

#include "in_process_unit.h"
#include "protocol.h"
#include "serial_link.h"
#include "unit_model.h"

using namespace zorvik;
using zorvik::sim::InProcessUnit;

namespace {

const QString kPort = QStringLiteral("DEMO");

QByteArray bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray out;
    for (const std::uint8_t value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

// The expectations do not stop the test: after a short or rejected reply the buffer is still
// decoded, and the caller's comparisons may fail as well. Each call overwrites IoBuffer.
SettingsReply readSettings(SerialLink& link) {
    link.SendCommand(CMD_READ_SETTINGS);
    EXPECT_EQ(link.ReadReply(kSettingsReplySize), kSettingsReplySize);
    EXPECT_EQ(checkSettingsReply(link.IoBuffer.data(), link.BytesRead), SettingsReplyCheck::Accepted);
    return decodeSettingsReply(link.IoBuffer.data());
}

TEST(InProcessUnit, OpensItsOwnNameOnlyAndForOnePortAtATime) {
    const InProcessUnit unit(kPort);
    const TransportFactory transports = unit.transports();
    auto first = transports();
    auto second = transports();
    struct Case {
        const char* name;
        PortTransport* port;
        QString portName;
        OpenResult expected;
    };
    // The rows depend on their order: the second leaves the first port open, which is what makes
    // the third Busy.
    const std::vector<Case> cases = {
        {"another name", second.get(), QStringLiteral("COM1"), OpenResult::Missing},
        {"the unit's name", first.get(), kPort, OpenResult::Opened},
        {"the unit's name while it is open", second.get(), kPort, OpenResult::Busy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.port->open(c.portName), c.expected) << c.name;
    }
    first.reset();
    EXPECT_EQ(second->open(kPort), OpenResult::Opened) << "once the first port is closed";
}

TEST(InProcessUnit, AnswersTheLinkAsAUnitOnAPortWould) {
    const InProcessUnit unit(kPort);
    SerialLink link(unit.transports());
    ASSERT_EQ(link.open(kPort).result, OpenResult::Opened);

    link.SendCommand(CMD_HELLO);
    EXPECT_EQ(link.ReadByte(), HELLO_ACK);
    EXPECT_EQ(link.BytesRead, 1u);

    const sim::UnitModel healthy;
    const SettingsReply before = readSettings(link);
    EXPECT_EQ(before.settings, healthy.settings());
    EXPECT_EQ(before.calibration, healthy.calibration());

    UnitSettings changed = before.settings;
    changed.intervalMinutes = 7;
    link.SendCommand(CMD_WRITE_SETTINGS);
    encodeSettingsBlock(changed, link.IoBuffer.data());
    EXPECT_EQ(link.WriteBuffer(kSettingsBlockSize), kSettingsBlockSize);
    EXPECT_EQ(readSettings(link).settings, changed);

    link.SendCommand(CMD_MEASURE);
    EXPECT_EQ(link.ReadReply(kMeasurementFrameSize), kMeasurementFrameSize);
    EXPECT_TRUE(decodeMeasurementFrame(link.IoBuffer.data()).checksumMatches());
    link.SendCommand(CMD_MEASURE_DONE);

    link.SendCommand(CMD_RELEASE);
    EXPECT_EQ(link.ReadReply(1), 0u) << "nothing answers the release";

    QByteArray expected = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS});
    // Encoded afresh, because the replies read since the write have replaced the block in
    // IoBuffer. The block belongs between the third and fourth of the seven command bytes.
    std::array<std::uint8_t, kSettingsBlockSize> block{};
    encodeSettingsBlock(changed, block.data());
    expected.append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    expected.append(bytes({CMD_READ_SETTINGS, CMD_MEASURE, CMD_MEASURE_DONE, CMD_RELEASE}));
    EXPECT_EQ(unit.receivedBytes(), expected);
}

}  // namespace
