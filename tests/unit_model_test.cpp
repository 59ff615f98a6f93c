/*
 * Tests the unit model on its own, without a port or a running clock. A test hands the model one
 * byte with an arrival time and checks the reaction that comes back, which may hold bytes to send,
 * a delay or a pull of the cable. The model only proposes the bytes: what the line really took is
 * reported back through sent(), and the exchange records are checked after that. Tests of healthy
 * behaviour start from the sample unit with its drift off, while the random-fault helper starts
 * from a default unit and a given seed, so a sequence of faults can be repeated exactly.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <vector>

#include "protocol.h"
#include "sample_unit.h"
#include "unit_model.h"

using namespace std::chrono_literals;
using namespace zorvik;
using namespace sample_unit;
using zorvik::sim::ExchangeRecord;
using zorvik::sim::FaultKind;
using zorvik::sim::Faults;
using zorvik::sim::RandomFaults;
using zorvik::sim::Reaction;
using zorvik::sim::UnitModel;
using TimePoint = UnitModel::TimePoint;

namespace {

// The model reads no clock: each test says when every byte arrives, counting from here.
constexpr TimePoint kStart{};
// Tested on both sides of its edge: 999 ms after the last block byte the unit still waits for
// more, at exactly 1000 ms it listens for commands again.
constexpr std::chrono::milliseconds kBlockTimeout = 1s;
// Where healthy lines sit while the levels wander.
constexpr int kDriftFloor = 1500;
// Both limits belong to the band: the drift test starts one line exactly here and accepts a level
// equal to either limit.
constexpr int kDriftCeiling = 2500;

// A unit with the sample settings, calibration and levels, standing still.
UnitModel sampleUnit() {
    // Drift has to be off, because a measurement would otherwise move the levels and the exact
    // frames expected below would no longer match.
    UnitModel model;
    model.setDrifting(false);
    model.setSettings(sampleSettings());
    model.setCalibration(kSampleCalibration);
    model.setLevels(kSampleLevels);
    return model;
}

// The QByteArray constructor takes a count and a fill character, so this is one byte long. The
// cast keeps the bit pattern of commands above 0x7F, such as 0xFA.
QByteArray byteOf(std::uint8_t command) {
    return QByteArray(1, static_cast<char>(command));
}

// Hands the unit the bytes at `at` as the line does: a pulled cable takes those behind it along.
// Returns what the unit did about each byte it got.
std::vector<Reaction> feed(UnitModel& model, const QByteArray& bytes, TimePoint at = kStart) {
    // The result can be shorter than `bytes`. A reaction that pulls is still stored and is then
    // the last one, so its index tells how many bytes arrived before the cable came out.
    std::vector<Reaction> reactions;
    for (const char byte : bytes) {
        reactions.push_back(model.receive(static_cast<std::uint8_t>(byte), at));
        if (reactions.back().pull) {
            break;
        }
    }
    return reactions;
}

// Gives false for an empty list. It ignores `stopTaking`, which is neither an answer nor a pull.
bool anySendOrPull(const std::vector<Reaction>& reactions) {
    return std::any_of(reactions.begin(), reactions.end(),
                       [](const Reaction& r) { return r.send.has_value() || r.pull; });
}

// What the unit sends for `command`, at once or later; empty when it sends nothing.
QByteArray replyTo(UnitModel& model, std::uint8_t command, TimePoint at = kStart) {
    // Does not call sent(), so the model never hears that the bytes went out; tests that look at
    // the recorded bytes use exchange() or call sent() themselves. The check on `pull` means this
    // is only for commands that must not lose the cable on arrival.
    const Reaction reaction = model.receive(command, at);
    EXPECT_FALSE(reaction.pull);
    return reaction.send ? reaction.send->bytes : QByteArray();
}

// Sends `command` and puts whatever the unit answers on the line whole, as a healthy line does.
Reaction exchange(UnitModel& model, std::uint8_t command, TimePoint at = kStart) {
    // The delay is added to the arrival time before reporting back. A reply held for 150 ms to a
    // command that came at 0 is therefore reported as sent at 150 ms, and the model can tell late
    // bytes from those in time.
    const Reaction reaction = model.receive(command, at);
    if (reaction.send) {
        model.sent(*reaction.send, reaction.send->bytes.size(), at + reaction.send->delay);
    }
    return reaction;
}

// The decoder gets a bare pointer and no length, so `frame` must be a whole measurement frame. The
// checksum is not looked at here.
LineWords levelsIn(const QByteArray& frame) {
    return decodeMeasurementFrame(reinterpret_cast<const std::uint8_t*>(frame.constData())).level;
}

// The default values are only held to ranges, so they may be changed within them without touching
// this test. A new unit must also have no exchange on record and no change waiting.
TEST(UnitModel, StartsAsAPlausibleUnit) {
    const UnitModel fresh;
    const UnitSettings settings = fresh.settings();
    for (int line = 0; line < kLineCount; ++line) {
        SCOPED_TRACE(line);
        EXPECT_GE(settings.range[line], 300);
        EXPECT_LE(settings.range[line], 800);
        EXPECT_GE(settings.errorDuration[line], 10);
        EXPECT_LE(settings.errorDuration[line], 60);
        EXPECT_GE(settings.shortCircuit[line], 3000);
        EXPECT_LE(settings.shortCircuit[line], 4000);
        EXPECT_GE(fresh.calibration()[line], 1900);
        EXPECT_LE(fresh.calibration()[line], 2100);
        // Each level is measured against the calibration of its own line, so the allowed band
        // moves with it: a calibration of 1900 allows 1850 to 1950.
        EXPECT_NEAR(fresh.levels()[line], fresh.calibration()[line], 50);
    }
    EXPECT_EQ(settings.frequencyCode, 10);
    EXPECT_EQ(settings.intervalMinutes, 5);
    EXPECT_FALSE(settings.controlDisabled);
    EXPECT_TRUE(fresh.exchanges().empty());
    EXPECT_FALSE(fresh.nextChange());
}

TEST(UnitModel, AnswersEachCommandAtOnceAndRecordsThoseThatGetAReply) {
    for (const CommandReply& c : sampleReplies()) {
        SCOPED_TRACE(c.name);
        // A new model for each command keeps the record count at 0 or 1 and the record index at 0,
        // whatever the commands before it did.
        UnitModel model = sampleUnit();
        const Reaction reaction = model.receive(c.command, kStart);
        EXPECT_FALSE(reaction.pull);
        // Both counts are asserted, not just expected, because the lines below read the send and
        // the first record. A command without a reply must leave no record here.
        ASSERT_EQ(reaction.send.has_value(), !c.reply.isEmpty());
        ASSERT_EQ(model.exchanges().size(), c.reply.isEmpty() ? 0u : 1u);
        if (reaction.send) {
            EXPECT_EQ(reaction.send->bytes, c.reply);
            EXPECT_EQ(reaction.send->delay, 0ms);
            EXPECT_EQ(reaction.send->record, std::size_t{0});
            EXPECT_FALSE(reaction.send->pullAfterSending);
            const ExchangeRecord& record = model.exchanges().front();
            EXPECT_EQ(record.command, c.command);
            EXPECT_EQ(record.fault, FaultKind::None);
            EXPECT_FALSE(record.scripted);
            EXPECT_EQ(record.at, kStart);
        }
    }
}

// Two sets of levels show that the checksum adds up low bytes only and keeps eight bits of the
// sum.
TEST(UnitModel, MeasurementFrameCarriesTheLevelsAndChecksumsTheLowBytes) {
    struct Case {
        LineWords levels;
        QByteArray frame;
    };
    // For the sample levels the low bytes are 0xD0 + 0xE5 + 0x12 + 0xAA = 625, and 625 - 512 =
    // 113, which is 0x71. Adding the high bytes too would give another value.
    const Case cases[] = {
        {kSampleLevels, hex("07d0 07e5 0812 07aa 71")},
        {{0x01FF, 0x0280, 0x0F02, 0x0003},
         hex("01ff 0280 0f02 0003 84")},  // 0xFF + 0x80 + 0x02 + 0x03, wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.toHex().toStdString());
        UnitModel model = sampleUnit();
        model.setLevels(c.levels);
        const QByteArray frame = replyTo(model, CMD_MEASURE);
        EXPECT_EQ(frame, c.frame);
        // The size must be right before decoding, since the decoder reads through a raw pointer
        // and cannot notice a short frame.
        ASSERT_EQ(frame.size(), static_cast<qsizetype>(kMeasurementFrameSize));
        const MeasurementFrame decoded =
            decodeMeasurementFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()));
        EXPECT_EQ(decoded.level, c.levels);
        EXPECT_TRUE(decoded.checksumMatches());
        // Asked after the measurement, so it shows that taking one leaves the levels alone.
        EXPECT_EQ(model.levels(), c.levels) << "drift is off";
    }
}

TEST(UnitModel, LevelReplyIsTheHighestLineHighByteFirst) {
    struct Case {
        LineWords levels;
        QByteArray reply;
    };
    // The highest value stands on the third, first, last and first line in turn, so neither a
    // fixed position nor a comparison of low bytes alone would pass. In the first case 2066 is
    // 0x0812 and goes out as 08 12; 0x0100 has an empty low byte and still has to win.
    const Case cases[] = {
        {{2000, 2021, 2066, 1962}, hex("0812")},
        {{4095, 0, 0, 0}, hex("0fff")},
        {{0, 0, 0, 0x0100}, hex("0100")},
        {{0x00AB, 0x00AA, 0x0001, 0x0000}, hex("00ab")},
    };
    // One model is enough here, as setLevels() replaces all four levels for each case.
    UnitModel model = sampleUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toHex().toStdString());
        model.setLevels(c.levels);
        EXPECT_EQ(replyTo(model, CMD_LEVEL), c.reply);
    }
}

// Each case sets one group of faults and compares the complete reply, so a fault that also changed
// some other byte would show up.
TEST(UnitModel, FaultsChangeTheReplies) {
    struct Case {
        const char* name;
        Faults faults;
        std::uint8_t command;
        QByteArray reply;
    };
    const QByteArray settingsReply = sampleSettingsReply();
    QByteArray badStatus = settingsReply;
    // The status is the byte at index 28 of the settings reply; the 7 matches the `settingsStatus`
    // in the case that uses this array.
    badStatus[28] = 7;
    // A cut counts bytes, not words: three bytes of a measurement end in the middle of the second
    // level. A length of 0 leaves nothing, a length beyond the reply leaves it whole, and the
    // greeting ignores the cut. The wrong checksum is the right one plus one, 0x71 becoming 0x72.
    const Case cases[] = {
        {"silent greeting", withFault([](Faults& f) { f.silent = true; }), CMD_HELLO, {}},
        {"silent settings", withFault([](Faults& f) { f.silent = true; }), CMD_READ_SETTINGS, {}},
        {"silent measurement", withFault([](Faults& f) { f.silent = true; }), CMD_MEASURE, {}},
        {"silent level", withFault([](Faults& f) { f.silent = true; }), CMD_LEVEL, {}},
        {"wrong greeting", withFault([](Faults& f) { f.helloAnswer = 0x42; }), CMD_HELLO, hex("42")},
        {"short settings", withFault([](Faults& f) { f.replyLength = 5; }), CMD_READ_SETTINGS,
         settingsReply.left(5)},
        {"short measurement", withFault([](Faults& f) { f.replyLength = 3; }), CMD_MEASURE, hex("07d007")},
        {"short level", withFault([](Faults& f) { f.replyLength = 1; }), CMD_LEVEL, hex("08")},
        {"nothing left", withFault([](Faults& f) { f.replyLength = 0; }), CMD_MEASURE, {}},
        {"greeting never cut", withFault([](Faults& f) { f.replyLength = 0; }), CMD_HELLO, hex("58")},
        {"cut longer than reply", withFault([](Faults& f) { f.replyLength = 100; }), CMD_LEVEL, hex("0812")},
        {"bad status", withFault([](Faults& f) { f.settingsStatus = 7; }), CMD_READ_SETTINGS, badStatus},
        {"wrong checksum", withFault([](Faults& f) { f.wrongChecksum = true; }), CMD_MEASURE,
         hex("07d007e5081207aa72")},
        {"level above limit", withFault([](Faults& f) { f.levelAboveLimit = true; }), CMD_MEASURE,
         hex("100007e5081207aaa1")},
        {"both", withFault([](Faults& f) {
             // The two faults work in order. Raising the first level to 0x1000 makes its low byte
             // 0, so the correct sum is 0xE5 + 0x12 + 0xAA = 0x1A1, kept as 0xA1; the wrong
             // checksum then adds one and gives 0xA2.
             f.wrongChecksum = true;
             f.levelAboveLimit = true;
         }),
         CMD_MEASURE, hex("100007e5081207aaa2")},
    };
    // The cases share a model, so they also rely on setFaults() replacing the whole set: the
    // greeting after the silent cases must answer again.
    UnitModel model = sampleUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setFaults(c.faults);
        EXPECT_EQ(replyTo(model, c.command), c.reply);
    }
}

// The bytes go on the line in time, or late; a line without flow control may take fewer than it is given.
TEST(UnitModel, RecordsWhatTheLineTookAndWhen) {
    // Static because the lambda below has no capture, and assigning from the constant binds a
    // reference to it. An ordinary local would have to be captured.
    static constexpr std::chrono::milliseconds kHelloDelay = 150ms;
    struct Case {
        const char* name;
        Faults faults;
        std::uint8_t command;
        qsizetype taken;
        std::chrono::milliseconds delay;
        QByteArray inTime;
        QByteArray late;
    };
    // In the second case the line takes one of two bytes, and only 08 may appear in the record: it
    // holds what was taken, not what was offered. The delayed greeting is filed as late, with
    // nothing in time.
    const Case cases[] = {
        {"whole reply", {}, CMD_LEVEL, 2, 0ms, hex("0812"), {}},
        {"part of it", {}, CMD_LEVEL, 1, 0ms, hex("08"), {}},
        {"late greeting",
         withFault([](Faults& f) { f.helloDelay = kHelloDelay; }),
         CMD_HELLO,
         1,
         kHelloDelay,
         {},
         hex("58")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel model = sampleUnit();
        model.setFaults(c.faults);
        const Reaction reaction = model.receive(c.command, kStart);
        ASSERT_TRUE(reaction.send);
        EXPECT_EQ(reaction.send->delay, c.delay);
        // The extra millisecond matters. kStart equals a default TimePoint, so without it a reply
        // sent at once would carry the same time as a record whose `sentAt` was never set.
        const TimePoint sentAt = kStart + c.delay + 1ms;
        model.sent(*reaction.send, c.taken, sentAt);
        const ExchangeRecord& record = model.exchanges().at(0);
        EXPECT_EQ(record.inTime, c.inTime);
        EXPECT_EQ(record.late, c.late);
        // Only bytes sent in time set this field; a late reply leaves it at its default.
        EXPECT_EQ(record.sentAt, c.inTime.isEmpty() ? TimePoint{} : sentAt);
        EXPECT_FALSE(record.pulled);
    }
}

// Writes a block in two steps to show that the settings change on its last byte and not gradually.
TEST(UnitModel, TakesAWrittenBlockAsSettingsWithoutAnswering) {
    struct Case {
        const char* name;
        bool keepsOldInterval;
        std::uint16_t interval;
    };
    const UnitSettings written = settingsWithEveryCommandByte();
    const Case cases[] = {
        {"healthy", false, written.intervalMinutes},
        {"keeps its old interval", true, sampleSettings().intervalMinutes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel model = sampleUnit();
        Faults faults;
        faults.keepsOldInterval = c.keepsOldInterval;
        model.setFaults(faults);
        const QByteArray block = settingsBlock(written);

        // The command and all but one byte of the block go in first. The old settings must still
        // be in force then, so a write that breaks off cannot leave a mixture.
        EXPECT_FALSE(
            anySendOrPull(feed(model, byteOf(CMD_WRITE_SETTINGS) + block.left(kSettingsBlockSize - 1))));
        EXPECT_EQ(model.settings(), sampleSettings());
        EXPECT_FALSE(anySendOrPull(feed(model, block.right(1))));

        // The fault touches the interval alone: everything else in the block is taken over even
        // when the old interval stays.
        UnitSettings kept = written;
        kept.intervalMinutes = c.interval;
        EXPECT_EQ(model.settings(), kept);
        // A write is recorded although it has no reply. This is checked before the read below,
        // which adds a record of its own.
        ASSERT_EQ(model.exchanges().size(), 1u);
        EXPECT_EQ(model.exchanges().front().command, CMD_WRITE_SETTINGS);
        const QByteArray reply = replyTo(model, CMD_READ_SETTINGS);
        ASSERT_EQ(reply.size(), static_cast<qsizetype>(kSettingsReplySize));
        const SettingsReply decoded =
            decodeSettingsReply(reinterpret_cast<const std::uint8_t*>(reply.data()));
        // Reading the settings back checks that the reply is built from the new values, and that
        // the write left the calibration alone.
        EXPECT_EQ(decoded.settings, kept);
        EXPECT_EQ(decoded.calibration, kSampleCalibration);
    }
}

// The line stops with the settings' arrival, before their reply goes out; other commands leave it as it is.
TEST(UnitModel, AUnitThatStopsTakingAfterItsSettingsStillSendsThem) {
    UnitModel model = sampleUnit();
    Faults faults;
    faults.stopsTakingAfterSettings = true;
    model.setFaults(faults);

    // Both commands go through one call, so the two reactions can be compared: the greeting must
    // not carry the stop, the settings command must.
    const std::vector<Reaction> reactions = feed(model, byteOf(CMD_HELLO) + byteOf(CMD_READ_SETTINGS));

    ASSERT_EQ(reactions.size(), 2u);
    EXPECT_FALSE(reactions[0].stopTaking);
    EXPECT_TRUE(reactions[1].stopTaking);
    // The stop and the reply come in the same reaction, and the reply is still complete.
    ASSERT_TRUE(reactions[1].send);
    EXPECT_EQ(reactions[1].send->bytes.size(), static_cast<qsizetype>(kSettingsReplySize));
    EXPECT_FALSE(reactions[1].pull);
}

TEST(UnitModel, DropsABlockThatStopsHalfwayOnceItsTimeIsUp) {
    struct Case {
        const char* name;
        std::chrono::milliseconds greetingAfter;
        QByteArray reply;
    };
    // The same greeting byte is read in two ways depending on when it comes. After 999 ms it is
    // swallowed as block data and brings no reply; after 1000 ms it is answered with 0x58.
    const Case cases[] = {
        {"still part of the block", kBlockTimeout - 1ms, {}},
        {"a command again", kBlockTimeout, hex("58")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel model = sampleUnit();
        // All eleven bytes arrive at kStart, so the silence is counted from there.
        EXPECT_FALSE(anySendOrPull(feed(model, byteOf(CMD_WRITE_SETTINGS) + QByteArray(10, '\x01'))));
        EXPECT_EQ(replyTo(model, CMD_HELLO, kStart + c.greetingAfter), c.reply);
        // An unfinished block must leave no trace in the settings, whether it is still open or
        // already dropped.
        EXPECT_EQ(model.settings(), sampleSettings());
    }
}

TEST(UnitModel, ScriptedRepliesAreUsedOncePerArrivalInOrderAndBeatFaults) {
    UnitModel model = sampleUnit();
    model.setFaults(withFault([](Faults& f) { f.silent = true; }));
    // The scripts wait in a queue for each command. The release reply is fetched between the two
    // greetings and must not disturb their order.
    model.scriptReply(CMD_HELLO, hex("0102"));
    model.scriptReply(CMD_HELLO, hex("03"));
    model.scriptReply(CMD_RELEASE, hex("aabbcc"));
    EXPECT_EQ(replyTo(model, CMD_HELLO), hex("0102"));
    EXPECT_EQ(replyTo(model, CMD_RELEASE), hex("aabbcc"));
    EXPECT_EQ(replyTo(model, CMD_HELLO), hex("03"));
    // With the queue empty the silent fault takes over again, so the third greeting gets nothing.
    EXPECT_EQ(replyTo(model, CMD_HELLO), QByteArray());
    model.setFaults({});
    EXPECT_EQ(replyTo(model, CMD_HELLO), hex("58"));

    const std::vector<ExchangeRecord>& records = model.exchanges();
    // Five arrivals give five records, the silent one included. The first three used a script; the
    // silent greeting and the healthy one after it did not.
    ASSERT_EQ(records.size(), 5u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].scripted, i < 3);
    }
}

// Follows each line from one measurement to the next and limits both the size of a step and the
// range it can reach.
TEST(UnitModel, LevelsDriftSlowlyWithinAPlausibleBand) {
    constexpr int kSamples = 60;
    constexpr int kMaxStep = 5;
    UnitModel model = sampleUnit();
    // Three lines start at or near a limit: 2495, 1505 and 2500. A single step of 5 can bring them
    // to the edge or past it, so a missing limit should show within a few samples.
    model.setLevels({kDriftCeiling - 5, kDriftFloor + 5, 2000, kDriftCeiling});
    model.setDrifting(true);
    LineWords previous = model.levels();
    bool moved = false;
    for (int sample = 0; sample < kSamples; ++sample) {
        const QByteArray frame = replyTo(model, CMD_MEASURE);
        ASSERT_EQ(frame.size(), static_cast<qsizetype>(kMeasurementFrameSize));
        const MeasurementFrame decoded =
            decodeMeasurementFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()));
        ASSERT_TRUE(decoded.checksumMatches());
        for (int line = 0; line < kLineCount; ++line) {
            SCOPED_TRACE(line);
            EXPECT_LE(std::abs(decoded.level[line] - previous[line]), kMaxStep);
            EXPECT_GE(decoded.level[line], kDriftFloor);
            EXPECT_LE(decoded.level[line], kDriftCeiling);
            // Collected over all lines and samples, because a single line may well stay where it
            // is for one measurement.
            moved = moved || decoded.level[line] != previous[line];
        }
        previous = decoded.level;
    }
    EXPECT_TRUE(moved);
    // The last frame and the model must agree, so the drift happens before the frame is built and
    // not after it was sent.
    EXPECT_EQ(model.levels(), previous);
}

TEST(UnitModel, CalibrationValuesBecomeTheLevelsAfterTheCalibrationTime) {
    constexpr std::chrono::milliseconds kCalibrationTime = 100ms;
    struct Case {
        const char* name;
        bool measureWhenDue;  // otherwise time just passes
    };
    const Case cases[] = {{"a measurement when it is due", true}, {"time passing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel model = sampleUnit();
        model.setCalibrationTime(kCalibrationTime);
        EXPECT_EQ(replyTo(model, CMD_CALIBRATE), QByteArray());
        // The model announces the moment of its next change, so that its owner knows when to call
        // advance().
        EXPECT_EQ(model.nextChange(), kStart + kCalibrationTime);
        // At 99 ms the old levels still hold; the change is due at exactly 100 ms.
        EXPECT_EQ(levelsIn(replyTo(model, CMD_MEASURE, kStart + kCalibrationTime - 1ms)), kSampleLevels);

        const TimePoint due = kStart + kCalibrationTime;
        // There are two ways to reach the due time. A measurement arriving then must already carry
        // the calibrated levels, and advance() must bring them in without any command.
        if (c.measureWhenDue) {
            EXPECT_EQ(levelsIn(replyTo(model, CMD_MEASURE, due)), kSampleCalibration);
        } else {
            model.advance(due);
        }
        EXPECT_EQ(model.levels(), kSampleCalibration);
        // The change happens once: nothing may be left waiting afterwards.
        EXPECT_FALSE(model.nextChange());
    }
}

// The part of a record that two runs are compared by. The command and the times are left out, as
// both runs use the same ones.
struct Outcome {
    FaultKind fault;
    QByteArray inTime;
    QByteArray late;
    bool pulled;
    bool operator==(const Outcome& other) const {
        return fault == other.fault && inTime == other.inTime && late == other.late && pulled == other.pulled;
    }
};

// A unit with random faults from `seed` and `probability`.
UnitModel faultyUnit(double probability, std::uint64_t seed) {
    // Keeps the default settings and levels, unlike sampleUnit(), so expected replies must come
    // from another default unit. setRandomFaults() returns the seed in use, which must be the one
    // given.
    UnitModel model;
    model.setDrifting(false);
    RandomFaults random;
    random.probability = probability;
    random.seed = seed;
    EXPECT_EQ(model.setRandomFaults(random), seed);
    return model;
}

// Runs four rounds of four commands, one second apart, and boils the records down to outcomes.
// Everything but the seed is fixed, so a difference between two results can only come from it.
std::vector<Outcome> sameCommandsWith(std::uint64_t seed) {
    constexpr int kRounds = 4;
    UnitModel model = faultyUnit(0.5, seed);
    TimePoint at = kStart;
    for (int round = 0; round < kRounds; ++round) {
        for (const std::uint8_t command : {CMD_HELLO, CMD_READ_SETTINGS, CMD_MEASURE, CMD_LEVEL}) {
            exchange(model, command, at);
            at += 1s;
        }
    }
    std::vector<Outcome> outcomes;
    for (const ExchangeRecord& record : model.exchanges()) {
        outcomes.push_back({record.fault, record.inTime, record.late, record.pulled});
    }
    return outcomes;
}

TEST(UnitModelRandomFaults, TheSameSeedBringsTheSameFaults) {
    constexpr std::uint64_t kSeed = 7'000'001;
    const std::vector<Outcome> first = sameCommandsWith(kSeed);
    const std::vector<Outcome> second = sameCommandsWith(kSeed);
    const std::vector<Outcome> other = sameCommandsWith(kSeed + 1);
    // Four rounds of four commands make 16, so an exchange whose reply was dropped is counted as
    // well.
    ASSERT_EQ(first.size(), 16u);
    EXPECT_TRUE(first == second);
    // Both seeds are fixed, so this comparison does not depend on luck from run to run. The two
    // checks below it confirm that a probability of 0.5 yields faulty and healthy exchanges alike.
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(
        std::any_of(first.begin(), first.end(), [](const Outcome& o) { return o.fault != FaultKind::None; }));
    EXPECT_TRUE(
        std::any_of(first.begin(), first.end(), [](const Outcome& o) { return o.fault == FaultKind::None; }));
}

TEST(UnitModelRandomFaults, WithoutASeedItTakesZero) {
    RandomFaults random;
    random.probability = 0.5;
    UnitModel model;
    EXPECT_EQ(model.setRandomFaults(random), 0u);
    // The seed is stored as well as returned, so a later look at the faults shows which one was
    // used.
    EXPECT_EQ(model.randomFaults().seed, std::uint64_t{0});
    EXPECT_EQ(model.randomFaults().probability, 0.5);
}

// Pulled is the only fault a write can get: the cable comes out at a block byte drawn from the seed,
// the settings stay, and once the line is back the unit listens for commands.
TEST(UnitModelRandomFaults, APulledWriteStopsInsideTheBlockAndLeavesTheSettings) {
    // One seed shows only one position, so a hundred of them are tried to see how the positions
    // spread.
    constexpr std::uint64_t kSeeds = 100;
    const QByteArray write = byteOf(CMD_WRITE_SETTINGS) + settingsBlock(settingsWithEveryCommandByte());
    std::set<std::size_t> pulledAt;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        UnitModel model = faultyUnit(1.0, seed);
        const UnitSettings before = model.settings();
        const std::vector<Reaction> reactions = feed(model, write);
        const auto pull =
            std::find_if(reactions.begin(), reactions.end(), [](const Reaction& r) { return r.pull; });
        // Without a pull the iterator could not be used below, so the test has to stop here.
        ASSERT_NE(pull, reactions.end());
        // Index 0 is the command byte and the block follows from index 1, so the last block byte
        // has the index kSettingsBlockSize. Staying below that means the block never becomes
        // whole.
        const auto at = static_cast<std::size_t>(pull - reactions.begin());
        pulledAt.insert(at);
        EXPECT_LT(at, kSettingsBlockSize) << "before the block is whole";
        // The range ends just before the pull: the bytes ahead of it must pass without a reaction.
        EXPECT_FALSE(anySendOrPull(std::vector<Reaction>(reactions.begin(), pull)));
        EXPECT_EQ(model.settings(), before);
        ASSERT_EQ(model.exchanges().size(), 1u);
        EXPECT_EQ(model.exchanges().front().fault, FaultKind::Pulled);
        EXPECT_TRUE(model.exchanges().front().pulled);

        // The line comes back fresh: its first byte is a command, not more of the block.
        model.setRandomFaults({});
        // The greeting arrives at the same time as the write, so the block time-out cannot have
        // ended the block; only the pull did. The random faults are cleared first, as a
        // probability of 1 would spoil this reply too.
        EXPECT_EQ(replyTo(model, CMD_HELLO), hex("58"));
    }
    EXPECT_TRUE(pulledAt.count(0)) << "at the command byte itself";
    EXPECT_GT(pulledAt.size(), 10u) << "anywhere in the block";
}

TEST(UnitModelRandomFaults, APulledReplyGoesOutInPartThenTheCableComesOut) {
    constexpr int kMaxExchanges = 100;
    UnitModel healthyUnit;
    // Taken from another default unit, which starts with the same settings as the faulty one, so
    // its reply can serve as the model answer.
    const QByteArray healthy = replyTo(healthyUnit, CMD_READ_SETTINGS);
    UnitModel model = faultyUnit(1.0, 42);
    for (int i = 0; i < kMaxExchanges; ++i) {
        const Reaction reaction = exchange(model, CMD_READ_SETTINGS);
        // The kind of fault is drawn anew for each exchange, so other kinds are passed over until
        // a pull turns up.
        if (model.exchanges().back().fault != FaultKind::Pulled) {
            continue;
        }
        ASSERT_TRUE(reaction.send);
        // Here the cable comes out after the partial reply, so the flag sits on the send, while
        // `pull` on the reaction stands for a cable that comes out on arrival.
        EXPECT_TRUE(reaction.send->pullAfterSending);
        EXPECT_FALSE(reaction.pull);
        EXPECT_LT(reaction.send->bytes.size(), healthy.size());
        EXPECT_TRUE(healthy.startsWith(reaction.send->bytes));
        EXPECT_TRUE(model.exchanges().back().pulled);
        return;
    }
    FAIL() << "no pulled reply in " << kMaxExchanges << " exchanges";
}

TEST(UnitModelRandomFaults, ScriptedRepliesNeverGetAFault) {
    UnitModel model = faultyUnit(1.0, 5);
    // Ten bytes, one more than a measurement frame, so the reply is passed on as it is and not
    // fitted to the command.
    const QByteArray scripted = hex("0102030405060708090a");
    for (int i = 0; i < 10; ++i) {
        // A script is used up by one arrival, so each round needs a new one.
        model.scriptReply(CMD_MEASURE, scripted);
        const Reaction reaction = exchange(model, CMD_MEASURE);
        ASSERT_TRUE(reaction.send);
        EXPECT_EQ(reaction.send->bytes, scripted);
        EXPECT_EQ(reaction.send->delay, 0ms);
        EXPECT_FALSE(reaction.send->pullAfterSending);
    }
    for (const ExchangeRecord& record : model.exchanges()) {
        EXPECT_TRUE(record.scripted);
        EXPECT_EQ(record.fault, FaultKind::None);
        // Filled in because exchange() reports the bytes as sent.
        EXPECT_EQ(record.inTime, scripted);
        EXPECT_TRUE(record.late.isEmpty());
    }
}

TEST(UnitModelRandomFaults, WithoutAProbabilityNothingGoesWrong) {
    UnitModel model = faultyUnit(0.0, 9);
    for (int i = 0; i < 10; ++i) {
        // 0x07FF is 2047, the highest level of a default unit. It stays the same ten times over
        // because the drift is off.
        EXPECT_EQ(replyTo(model, CMD_LEVEL), hex("07ff"));
    }
    for (const ExchangeRecord& record : model.exchanges()) {
        EXPECT_EQ(record.fault, FaultKind::None);
    }
}

}  // namespace
