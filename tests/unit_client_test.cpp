/*
 * Drives a UnitClient over an in-memory transport to check what it does once its port has gone
 * away and how it gets back to a unit. The tests and the transport share one UnitScript: a test
 * sets the ports, the replies and the pulled flag there and reads back the bytes the client sent.
 * Both tests start from loseUnitOn(), which connects, loses the port in a measurement and clears
 * the sent bytes, so what they check begins at the loss.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <memory>

#include "frame_bytes.h"
#include "protocol.h"
#include "scripted_transport.h"
#include "unit_client.h"

using namespace zorvik;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

QByteArray settingsReply(std::uint8_t status = 0) {
    SettingsReply reply;
    reply.settings.range = {500, 650, 400, 750};
    reply.status = status;
    return toBytes(encodeSettingsReply(reply));
}

// A client on an in-memory unit whose waits cost nothing.
struct ScriptedClient {
    // Declared before the client because members are built in this order and the client's factory
    // takes the script.
    std::shared_ptr<UnitScript> script = std::make_shared<UnitScript>();
    UnitClient client{[](std::chrono::milliseconds) {}, ScriptedTransport::factory(script)};

    // Connected to the unit on `port`, which then goes away under the link during a measurement.
    void loseUnitOn(const QString& port) {
        // A fatal assertion in here leaves just this helper, so the calling test would still run
        // on.
        script->ports = {port};
        script->scriptReply(CMD_HELLO, bytes({HELLO_ACK}));
        ASSERT_TRUE(client.find({port}).found);
        script->pulled = true;
        ASSERT_EQ(client.measure().outcome, Measurement::Outcome::PortLost);
        script->pulled = false;
        script->written.clear();
    }
};

TEST(UnitClientLostPort, AMeasurementOnAPortGoneAwaySendsNothingAndSaysSoAgain) {
    ScriptedClient unit;
    unit.loseUnitOn("COM5");
    EXPECT_EQ(unit.client.lostPort(), "COM5");

    // The port is no longer pulled in the script, so this outcome comes from what the client
    // remembers of the loss.
    EXPECT_EQ(unit.client.measure().outcome, Measurement::Outcome::PortLost);
    EXPECT_TRUE(unit.script->written.isEmpty());

    unit.client.close();
    EXPECT_TRUE(unit.client.lostPort().isEmpty()) << "a port closed on purpose is no lost one";
    EXPECT_EQ(unit.client.measure().outcome, Measurement::Outcome::ReceiveError);
}

struct ReconnectCase {
    const char* name;
    // The ports there now, and the unit's replies on them.
    QStringList present;
    QByteArray hello;
    QByteArray settings;
    // Where the unit is back, if anywhere, and every byte sent on the way.
    std::optional<QString> back;
    std::optional<SettingsReading::Outcome> read;
    QByteArray written;
};

TEST(UnitClientLostPort, ReconnectGreetsTheLostPortFirstAndTakesBackOnlyAUnitWhoseSettingsRead) {
    const ReconnectCase cases[] = {
        {"back on its own port",
         {"COM5", "COM7"},
         bytes({HELLO_ACK}),
         settingsReply(),
         QString("COM5"),
         SettingsReading::Outcome::Accepted,
         bytes({CMD_HELLO, CMD_READ_SETTINGS})},
        {"back under another name",
         {"COM7"},
         bytes({HELLO_ACK}),
         settingsReply(),
         QString("COM7"),
         SettingsReading::Outcome::Accepted,
         bytes({CMD_HELLO, CMD_READ_SETTINGS})},
        {"greets, but its settings come short",
         {"COM5"},
         bytes({HELLO_ACK}),
         settingsReply().left(20),
         std::nullopt,
         SettingsReading::Outcome::Short,
         bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {"greets, but its settings report a fault",
         {"COM5"},
         bytes({HELLO_ACK}),
         settingsReply(3),
         std::nullopt,
         SettingsReading::Outcome::BadStatus,
         bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {"nothing answers",
         {"COM5", "COM7"},
         {},
         {},
         std::nullopt,
         std::nullopt,
         bytes({CMD_HELLO, CMD_RELEASE, CMD_HELLO, CMD_RELEASE})},
        {"no port there", {}, {}, {}, std::nullopt, std::nullopt, {}},
    };
    for (const ReconnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        unit.loseUnitOn("COM5");
        unit.script->ports = c.present;
        // An empty hello stands for a unit that stays quiet, so the settings get no reply either.
        if (!c.hello.isEmpty()) {
            unit.script->scriptReply(CMD_HELLO, c.hello);
            unit.script->scriptReply(CMD_READ_SETTINGS, c.settings);
        }

        // COM7 stands first in the list, yet with both ports present a single greeting must find
        // COM5. COM5 is also named twice here, but when nothing answers it is greeted once: two
        // ports give two greeting and release pairs.
        const Reconnection found = unit.client.reconnect("COM5", {"COM7", "COM5"});

        EXPECT_EQ(found.port, c.back);
        // No reading at all, as when no greeting is answered, must stay distinct from a reading
        // that failed.
        EXPECT_EQ(found.reading ? std::optional(found.reading->outcome) : std::nullopt, c.read);
        EXPECT_EQ(unit.script->written, c.written);
        EXPECT_EQ(unit.client.connected(), c.back.has_value()) << "a unit not taken back is let go";
        if (c.back) {
            EXPECT_EQ(unit.client.port(), *c.back);
            EXPECT_EQ(found.reading->reply.settings.range, (LineWords{500, 650, 400, 750}));
        }
    }
}

}  // namespace
