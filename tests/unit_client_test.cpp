/*
 * Drives a UnitClient against a unit that exists only in memory and checks what it reports, which
 * bytes it sends and how long it waits. ScriptedClient joins the two: the test queues replies and
 * pulls the cable through a script shared with the client's transport, then reads the sent bytes
 * back from it. Most tests walk a table with a fresh client for each row. Replies must be queued
 * before the call that needs them, and connecting clears the records, so a row lists only what its
 * own call caused.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <functional>
#include <memory>
#include <vector>

#include "frame_bytes.h"
#include "protocol.h"
#include "scripted_transport.h"
#include "unit_client.h"

using namespace zorvik;

namespace {

// Takes ints so that command constants and plain numbers can stand in one list; each is cut to a
// single byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

// The four range values all differ, so a reply decoded with its lines swapped would not compare
// equal.
UnitSettings heldSettings() {
    UnitSettings settings;
    settings.range = {500, 650, 400, 750};
    return settings;
}

// Encodes a whole reply of 38 bytes. Callers shorten it with left() for a broken transfer, or pass
// a status other than zero for a reply that arrives whole but has to be refused.
QByteArray settingsReply(std::uint8_t status = 0, const UnitSettings& settings = heldSettings()) {
    SettingsReply reply;
    reply.settings = settings;
    reply.status = status;
    return toBytes(encodeSettingsReply(reply));
}

// The settings as they travel in a write, without the command before them or the release after
// them.
QByteArray settingsBlock(const UnitSettings& settings) {
    std::array<std::uint8_t, kSettingsBlockSize> block{};
    encodeSettingsBlock(settings, block.data());
    return toBytes(block);
}

using Waits = std::vector<std::chrono::milliseconds>;

// A client on an in-memory unit whose waits cost nothing, but are noted.
struct ScriptedClient {
    // Shared with the transports the factory makes, so a test can change the ports, the replies or
    // the cable while the client is connected. It must stay declared before `client`, whose
    // initializer uses it.
    std::shared_ptr<UnitScript> script = std::make_shared<UnitScript>();
    Waits waits;
    // Called at every wait, once it is noted: a test pulls the cable there.
    std::function<void()> duringWait;
    // The wait callback captures `this`, so a ScriptedClient must stay where it was built: the
    // client of a copy would note its waits in the first object.
    UnitClient client{[this](std::chrono::milliseconds duration) {
                          // Noted before the hook runs, so during the first wait the hook already
                          // sees a size of 1.
                          waits.push_back(duration);
                          if (duringWait) {
                              duringWait();
                          }
                      },
                      ScriptedTransport::factory(script)};

    // Connected to the unit on `port`, nothing sent or waited since.
    void connectTo(const QString& port) {
        script->ports = {port};
        script->scriptReply(CMD_HELLO, bytes({HELLO_ACK}));
        // A failed ASSERT leaves only this function, not the test that called it; the test then
        // goes on with a client that is not connected.
        ASSERT_TRUE(client.find({port}).found);
        // Drops the greeting and any waits of the search, so that expected bytes begin with the
        // call under test.
        script->written.clear();
        waits.clear();
    }

    // Connected to the unit on COM5, which answers `command` next with `reply`; the cable is pulled right
    // after `pullAfter` goes out, when given.
    void answerNext(std::uint8_t command, const QByteArray& reply,
                    std::optional<std::uint8_t> pullAfter = {}) {
        // Connecting comes first because it queues and uses up a greeting of its own; the pull is
        // armed last, so that it concerns the tested call alone.
        connectTo("COM5");
        script->scriptReply(command, reply);
        script->pullAfter = pullAfter;
    }

    // Connected to the unit on `port`, which then goes away under the link during a measurement.
    void loseUnitOn(const QString& port) {
        connectTo(port);
        // Only a call that meets the missing cable makes the client notice the loss, hence the
        // measurement.
        script->pulled = true;
        ASSERT_EQ(client.measure().outcome, Measurement::Outcome::PortLost);
        // The cable is back in from here on, but the client still counts the port as lost. Tests
        // build on that state.
        script->pulled = false;
        script->written.clear();
    }
};

// Each call below gets one table: what the unit answers, the bytes the client sends, and the outcome.

TEST(UnitClient, ReadSettingsAcceptsOnlyAWholeReplyWithStatusZeroAndReleasesTheUnitOtherwise) {
    struct Case {
        const char* name;
        QByteArray reply;
        // The command after which the cable is pulled; empty leaves it in.
        std::optional<std::uint8_t> pullAfter;
        SettingsReading::Outcome outcome;
        std::uint32_t bytesRead;
        QByteArray written;
    };
    // The lengths sit on both sides of the limit: 38 bytes are a whole reply, and 37 are already
    // short. A whole reply with status 3 is still refused, which separates the check of the length
    // from that of the status.
    const Case cases[] = {
        {"a whole reply",
         settingsReply(),
         {},
         SettingsReading::Outcome::Accepted,
         38,
         bytes({CMD_READ_SETTINGS})},
        {"a short reply",
         settingsReply().left(37),
         {},
         SettingsReading::Outcome::Short,
         37,
         bytes({CMD_READ_SETTINGS, CMD_RELEASE})},
        {"a whole reply reporting a fault",
         settingsReply(3),
         {},
         SettingsReading::Outcome::BadStatus,
         38,
         bytes({CMD_READ_SETTINGS, CMD_RELEASE})},
        // The release cannot go out any more.
        {"the cable pulled after the command", settingsReply(), CMD_READ_SETTINGS,
         SettingsReading::Outcome::PortLost, 0, bytes({CMD_READ_SETTINGS})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        unit.answerNext(CMD_READ_SETTINGS, c.reply, c.pullAfter);

        const SettingsReading reading = unit.client.readSettings();

        EXPECT_EQ(reading.outcome, c.outcome);
        EXPECT_EQ(reading.bytesRead, c.bytesRead);
        EXPECT_EQ(unit.script->written, c.written);
        // The settings are compared only for an accepted reply; for the others the outcome and the
        // byte count are what matters.
        if (c.outcome == SettingsReading::Outcome::Accepted) {
            EXPECT_EQ(reading.reply.settings, heldSettings());
        }
        if (c.outcome == SettingsReading::Outcome::BadStatus) {
            EXPECT_EQ(reading.reply.status, 3);
        }
    }
}

// A frame is acknowledged after the unit's pause, whatever it held, unless the port went away.
TEST(UnitClient, MeasureJudgesTheFrameAndAcknowledgesItUnlessThePortWentAway) {
    // Only the second level, 4096, is over the limit, so the expected flags are false, true,
    // false, false. Levels of 2000 and below must not set one.
    const LineWords levels{2000, 4096, 1990, 1975};
    const QByteArray frame = toBytes(encodeMeasurementFrame(levels));
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<std::uint8_t> pullAfter;
        Measurement::Outcome outcome;
        QByteArray written;
        Waits waits;
    };
    const Case cases[] = {
        {"a whole frame",
         frame,
         {},
         Measurement::Outcome::Measured,
         bytes({CMD_MEASURE, CMD_MEASURE_DONE}),
         {kMeasureDoneDelay}},
        {"a short frame",
         frame.left(8),
         {},
         Measurement::Outcome::ReceiveError,
         bytes({CMD_MEASURE, CMD_MEASURE_DONE}),
         {kMeasureDoneDelay}},
        {"a frame whose checksum is off",
         toBytes(encodeMeasurementFrame(levels, 1)),
         {},
         Measurement::Outcome::ChecksumError,
         bytes({CMD_MEASURE, CMD_MEASURE_DONE}),
         {kMeasureDoneDelay}},
        {"the cable pulled after the command",
         frame,
         CMD_MEASURE,
         Measurement::Outcome::PortLost,
         bytes({CMD_MEASURE}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        unit.answerNext(CMD_MEASURE, c.reply, c.pullAfter);

        const Measurement measurement = unit.client.measure();

        EXPECT_EQ(measurement.outcome, c.outcome);
        EXPECT_EQ(unit.script->written, c.written);
        // The pause belongs to the acknowledgement: one kMeasureDoneDelay for a good, short or
        // corrupt frame alike, and none when the port is gone and nothing can be acknowledged.
        EXPECT_EQ(unit.waits, c.waits);
        if (c.outcome == Measurement::Outcome::Measured) {
            EXPECT_EQ(measurement.levels, levels);
            EXPECT_EQ(measurement.overLimit, (std::array<bool, kLineCount>{false, true, false, false}));
        }
        if (c.outcome == Measurement::Outcome::ChecksumError) {
            // The frame was encoded with its checksum raised by 1. The cast keeps the sum within a
            // byte, so a computed 255 is matched by a received 0.
            EXPECT_EQ(measurement.receivedChecksum,
                      static_cast<std::uint8_t>(measurement.computedChecksum + 1));
        }
    }
}

// The block goes out with the release and the port is closed; the check greets the written port again.
TEST(UnitClient, AWriteIsCheckedByReadingTheWrittenPortBack) {
    UnitSettings written = heldSettings();
    written.intervalMinutes = 7;
    // What a unit that ignored the write would still hold: 5 minutes where 7 were sent, everything
    // else equal, so exactly one difference is expected.
    UnitSettings keptOld = written;
    keptOld.intervalMinutes = 5;
    // The order on the wire: the command, the block, then the release. The rows add the bytes of
    // the later check to this.
    const QByteArray write = bytes({CMD_WRITE_SETTINGS}) + settingsBlock(written) + bytes({CMD_RELEASE});
    struct Case {
        const char* name;
        bool pulledBeforeTheWrite;
        QByteArray hello;
        QByteArray reread;
        bool sentWhole;
        WriteCheck::Verdict verdict;
        std::vector<SettingDifference> differences;
        QByteArray written;
    };
    const Case cases[] = {
        {"kept",
         false,
         bytes({HELLO_ACK}),
         settingsReply(0, written),
         true,
         WriteCheck::Verdict::Kept,
         {},
         write + bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {"not kept",
         false,
         bytes({HELLO_ACK}),
         settingsReply(0, keptOld),
         true,
         WriteCheck::Verdict::NotKept,
         {{SettingsField::IntervalMinutes, 0, 7, 5}},
         write + bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {"read back short",
         false,
         bytes({HELLO_ACK}),
         settingsReply(0, written).left(20),
         true,
         WriteCheck::Verdict::Unread,
         {},
         write + bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {"no answer to the greeting",
         false,
         {},
         {},
         true,
         WriteCheck::Verdict::Unread,
         {},
         write + bytes({CMD_HELLO, CMD_RELEASE})},
        {"the cable pulled before the write", true, {}, {}, false, WriteCheck::Verdict::Unread, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        unit.connectTo("COM5");
        // Pulled after connecting, so the client starts the write believing it has a unit. The
        // cable stays out, and the check that follows sends nothing either.
        unit.script->pulled = c.pulledBeforeTheWrite;

        const PendingWrite pending = unit.client.writeSettings(written);

        // The port and the store time are filled in even when the block did not go out, so the
        // same pending write can be handed to verifyWrite() in every row.
        EXPECT_EQ(pending.sentWhole, c.sentWhole);
        EXPECT_EQ(pending.port, "COM5");
        EXPECT_EQ(pending.storeTime, kStoreTime);
        EXPECT_FALSE(unit.client.connected()) << "the unit stores the block with its port closed";
        // An empty greeting stands for a silent unit. The check then stops at the greeting and
        // releases the port without asking for settings.
        if (!c.hello.isEmpty()) {
            unit.script->scriptReply(CMD_HELLO, c.hello);
            unit.script->scriptReply(CMD_READ_SETTINGS, c.reread);
        }

        const WriteVerification verification = unit.client.verifyWrite(pending);

        EXPECT_EQ(verification.check.verdict, c.verdict);
        EXPECT_EQ(verification.check.differences, c.differences);
        // Covers the write and its check together, as the log is not cleared between them.
        EXPECT_EQ(unit.script->written, c.written);
    }
}

// The one judgement of a write, for the tool's check and the window's re-read alike, which takes
// whichever unit answers first.
TEST(UnitClient, OnlyTheUnitOnThePortWrittenToCanSayWhetherItKeptTheWrite) {
    // Built by hand: checkWrite() needs only the pending write and what was found afterwards, no
    // client or transport.
    PendingWrite pending;
    pending.written = heldSettings();
    pending.port = "COM5";
    UnitSettings other = heldSettings();
    other.range[2] = 401;
    struct Case {
        const char* name;
        std::optional<QString> answeredOn;
        std::optional<UnitSettings> heldAfter;
        WriteCheck::Verdict verdict;
        std::vector<SettingDifference> differences;
        QString otherPort;
    };
    const Case cases[] = {
        {"the unit written to holds the write", "COM5", heldSettings(), WriteCheck::Verdict::Kept, {}, {}},
        {"the unit written to holds other values",
         "COM5",
         other,
         WriteCheck::Verdict::NotKept,
         {{SettingsField::Range, 3, 400, 401}},
         {}},
        {"the unit written to answered, its settings not read",
         "COM5",
         {},
         WriteCheck::Verdict::Unread,
         {},
         {}},
        {"no unit answered", {}, {}, WriteCheck::Verdict::Unread, {}, {}},
        {"another unit answered, holding the write",
         "COM7",
         heldSettings(),
         WriteCheck::Verdict::OtherUnit,
         {},
         "COM7"},
        {"another unit answered, its settings not read",
         "COM7",
         {},
         WriteCheck::Verdict::OtherUnit,
         {},
         "COM7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port decides before the values do: a unit on COM7 gives OtherUnit even when it holds
        // exactly what was written, and no differences are listed for it.
        const WriteCheck check = checkWrite(pending, c.answeredOn, c.heldAfter);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.differences, c.differences);
        EXPECT_EQ(check.otherPort, c.otherPort);
    }
}

// The unit gives no sign during its calibration: the client waits the steps, watching the port, and the
// caller may stop the wait.
TEST(UnitClient, CalibrateWaitsEveryStepUnlessThePortGoesOrTheCallerStops) {
    struct Case {
        const char* name;
        bool connected;
        // The wait during which the cable is pulled (1 for the first), and the steps done at which the
        // caller stops; 0 for neither.
        std::size_t pulledInWait;
        int stopAt;
        Calibration::Outcome outcome;
        int stepsDone;
        QByteArray written;
    };
    const Case cases[] = {
        {"every step waited out", true, 0, 0, Calibration::Outcome::Done, kCalibrationSteps,
         bytes({CMD_CALIBRATE})},
        {"no unit to send the command to", false, 0, 0, Calibration::Outcome::NotStarted, 0, {}},
        {"the cable pulled in the third step", true, 3, 0, Calibration::Outcome::PortLost, 2,
         bytes({CMD_CALIBRATE})},
        {"stopped by the caller after five steps", true, 0, 5, Calibration::Outcome::Stopped, 5,
         bytes({CMD_CALIBRATE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        if (c.connected) {
            unit.connectTo("COM5");
        }
        // Set after connectTo(), which empties the waits, so the count starts with the
        // calibration's own first wait. A pulledInWait of 0 never matches, because the size is at
        // least 1 by the time the hook runs.
        unit.duringWait = [&] {
            if (unit.waits.size() == c.pulledInWait) {
                unit.script->pulled = true;
            }
        };
        std::vector<int> progress;

        const Calibration calibration = unit.client.calibrate([&](int stepsDone) {
            progress.push_back(stepsDone);
            // Returning false stops the calibration. The second condition is needed because the
            // first call reports 0 steps: with stopAt 0, meaning no stop, the comparison alone
            // would end the run at once.
            return stepsDone != c.stopAt || c.stopAt == 0;
        });

        EXPECT_EQ(calibration.outcome, c.outcome);
        EXPECT_EQ(calibration.stepsDone, c.stepsDone);
        EXPECT_EQ(unit.script->written, c.written);
        // A wait cut short by the cable is noted but does not count as a step: pulled in the third
        // wait, the client has 3 waits and 2 steps done. Otherwise the two numbers agree.
        const std::size_t waits = c.outcome == Calibration::Outcome::PortLost ? c.pulledInWait : c.stepsDone;
        EXPECT_EQ(unit.waits, Waits(waits, kCalibrationStep));
        std::vector<int> everyStep;
        // Builds the expected reports, from 0 up to the steps done. Stopping after 5 steps gives
        // 0, 1, 2, 3, 4, 5, which is six calls; a calibration that never started gives none.
        for (int step = 0; c.outcome != Calibration::Outcome::NotStarted && step <= c.stepsDone; ++step) {
            everyStep.push_back(step);
        }
        EXPECT_EQ(progress, everyStep) << "told once started, then after each step";
    }
}

TEST(UnitClient, PollLevelTakesOnlyAWholeReply) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<std::uint16_t> level;
    };
    // Cutting the reply to one byte leaves half a level, which must give no value at all rather
    // than a wrong one.
    const Case cases[] = {
        {"a whole reply", toBytes(encodeLevelReply(2013)), 2013},
        {"a short reply", toBytes(encodeLevelReply(2013)).left(1), std::nullopt},
        {"no reply", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient unit;
        unit.answerNext(CMD_LEVEL, c.reply);

        EXPECT_EQ(unit.client.pollLevel(), c.level);
        // One command goes out whatever comes back: a failed poll is followed by neither a release
        // nor a second try.
        EXPECT_EQ(unit.script->written, bytes({CMD_LEVEL}));
    }
}

TEST(UnitClientLostPort, AMeasurementOnAPortGoneAwaySendsNothingAndSaysSoAgain) {
    ScriptedClient unit;
    unit.loseUnitOn("COM5");
    EXPECT_EQ(unit.client.lostPort(), "COM5");

    // The cable is in again by now, yet the client neither tries the port nor sends a byte: it
    // stays lost until the caller reconnects or closes.
    EXPECT_EQ(unit.client.measure().outcome, Measurement::Outcome::PortLost);
    EXPECT_TRUE(unit.script->written.isEmpty());

    unit.client.close();
    EXPECT_TRUE(unit.client.lostPort().isEmpty()) << "a port closed on purpose is no lost one";
    // After close() there is no lost port to name, so the same call without a link reports
    // ReceiveError instead of PortLost.
    EXPECT_EQ(unit.client.measure().outcome, Measurement::Outcome::ReceiveError);
}

struct ReconnectCase {
    const char* name;
    // The ports there now, and the unit's replies on them.
    QStringList present;
    // Queued by command rather than by port; an empty greeting means that no port answers.
    QByteArray hello;
    QByteArray settings;
    // Where the unit is back, if anywhere, and every byte sent on the way.
    std::optional<QString> back;
    // Empty when no unit greeted, so that no settings were asked for. It can hold a refused
    // reading while `back` is empty: the unit answered but was not taken back.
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
        // Replaced only after the loss, since losing the unit first needs COM5 to be there to
        // connect to.
        unit.script->ports = c.present;
        if (!c.hello.isEmpty()) {
            unit.script->scriptReply(CMD_HELLO, c.hello);
            unit.script->scriptReply(CMD_READ_SETTINGS, c.settings);
        }

        // COM7 stands first in the list on purpose. The first row has both ports present and still
        // expects COM5 with a single greeting, which holds only if the lost port is tried before
        // the list.
        const Reconnection found = unit.client.reconnect("COM5", {"COM7", "COM5"});

        EXPECT_EQ(found.port, c.back);
        EXPECT_EQ(found.reading ? std::optional(found.reading->outcome) : std::nullopt, c.read);
        // Shows which ports were tried: with both silent there are two pairs of greeting and
        // release, so COM5 is not greeted again when its turn in the list comes. An absent port
        // leaves no bytes.
        EXPECT_EQ(unit.script->written, c.written);
        EXPECT_EQ(unit.client.connected(), c.back.has_value()) << "a unit not taken back is let go";
        if (c.back) {
            EXPECT_EQ(unit.client.port(), *c.back);
            EXPECT_EQ(found.reading->reply.settings.range, (LineWords{500, 650, 400, 750}));
        }
    }
}

}  // namespace
