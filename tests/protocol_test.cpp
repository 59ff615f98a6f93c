/*
 * Pins the byte layout of what goes to and from the unit: words, measurement frames, settings
 * replies, settings blocks and level replies. Most tests encode a known value, compare the bytes
 * with a literal, and decode them again, so that an error made alike in both directions still
 * shows. The reply and the block carry the same settings at partly different offsets, which is why
 * each has its own expected bytes. sampleReply supplies the values for the reply tests and for the
 * block's round trip.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol.h"

using namespace zorvik;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct WordCase {
    Bytes bytes;
    std::uint16_t value;
};

class WordCoding : public ::testing::TestWithParam<WordCase> {};

// The literal bytes fix the order: 0x01, 0x02 must give 1 * 256 + 2 = 258. A round trip alone
// would also pass with the two bytes swapped both ways.
TEST_P(WordCoding, DecodesHighByteFirstAndEncodesBack) {
    const WordCase& c = GetParam();
    EXPECT_EQ(decodeWord(c.bytes.data(), 0), c.value);
    Bytes encoded(2);
    encodeWord(encoded.data(), 0, c.value);
    EXPECT_EQ(encoded, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Words, WordCoding,
                         ::testing::Values(WordCase{{0x00, 0x00}, 0}, WordCase{{0x01, 0x02}, 258},
                                           WordCase{{0x10, 0x00}, 4096}, WordCase{{0x13, 0x88}, 5000},
                                           WordCase{{0x01, 0x2C}, 300}, WordCase{{0xFF, 0xFF}, 65535}));

// Eight bytes of levels, high byte first, then the received checksum as the ninth. `checksum` is
// the sum computed from the levels, which differs from that ninth byte when `matches` is false.
struct ChecksumCase {
    Bytes frame;
    std::uint8_t checksum;
    bool matches;
};

class MeasurementChecksum : public ::testing::TestWithParam<ChecksumCase> {};

// Only the bytes at offsets 1, 3, 5 and 7 are added: for the first frame 0x02 + 0x04 + 0x06 + 0x08
// = 0x14. The sum is checked both from the free function and from the decoded frame.
TEST_P(MeasurementChecksum, SumsTheFourLowBytesModulo256) {
    const ChecksumCase& c = GetParam();
    const MeasurementFrame frame = decodeMeasurementFrame(c.frame.data());
    EXPECT_EQ(measurementChecksum(c.frame.data()), c.checksum);
    EXPECT_EQ(frame.computedChecksum, c.checksum);
    EXPECT_EQ(frame.checksumMatches(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MeasurementChecksum,
    ::testing::Values(
        ChecksumCase{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x14}, 0x14, true},
        ChecksumCase{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x15}, 0x14, false},
        // The sum wraps in eight bits.
        ChecksumCase{{0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01, 0x01}, 0x01, true},
        // High bytes are not covered: a corrupted high byte still passes.
        ChecksumCase{{0xFF, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x14}, 0x14, true},
        ChecksumCase{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x00, true}));

TEST(MeasurementFrameCoding, DecodesTheFourLevels) {
    const Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x14};
    EXPECT_EQ(decodeMeasurementFrame(bytes.data()).level, (LineWords{258, 772, 1286, 1800}));
}

TEST(MeasurementFrameCoding, EncodesLevelsWithTheirChecksum) {
    const auto bytes = encodeMeasurementFrame({258, 772, 1286, 1800});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x14}));
}

TEST(MeasurementFrameCoding, EncodesAChecksumOffByTheErrorAsked) {
    struct Case {
        LineWords levels;
        std::uint8_t checksumError;
        std::uint8_t checksum;
    };
    // The error is added to the sum in eight bits as well: in the last row 0xFF + 1 wraps to 0x00.
    // The levels must come through unchanged, so only the checksum byte gives the error away.
    const Case cases[] = {
        {{258, 772, 1286, 1800}, 0, 0x14},
        {{258, 772, 1286, 1800}, 1, 0x15},
        {{0x00FF, 0, 0, 0}, 1, 0x00},
    };
    for (const Case& c : cases) {
        const auto bytes = encodeMeasurementFrame(c.levels, c.checksumError);
        const MeasurementFrame frame = decodeMeasurementFrame(bytes.data());
        EXPECT_EQ(frame.level, c.levels);
        EXPECT_EQ(frame.checksum, c.checksum);
        EXPECT_EQ(frame.checksumMatches(), c.checksumError == 0);
    }
}

// The words all differ, so one that lands at another's offset is noticed. In the range, error and
// short-circuit words both bytes are equal; the interval and the calibration have unequal bytes
// and so show the byte order.
SettingsReply sampleReply() {
    SettingsReply reply;
    reply.settings.range = {0x0101, 0x0202, 0x0303, 0x0404};
    reply.settings.errorDuration = {0x0505, 0x0606, 0x0707, 0x0808};
    reply.settings.shortCircuit = {0x0909, 0x0A0A, 0x0B0B, 0x0C0C};
    reply.settings.frequencyCode = 0x0D;
    reply.settings.intervalMinutes = 0x0E0F;
    reply.settings.controlDisabled = true;
    reply.status = 0;
    reply.calibration = {0x1112, 0x1314, 0x1516, 0x1718};
    return reply;
}

// Twelve words fill offsets 0 to 23, the frequency code is at 24, the interval at 26 and 27, the
// status at 28, the calibration at 29 to 36 and the control flag at 37, which makes 38 bytes.
TEST(SettingsReplyCoding, LaysOutEveryFieldAtItsOffset) {
    const auto bytes = encodeSettingsReply(sampleReply());
    const Bytes expected{0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07,
                         0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x0B, 0x0B, 0x0C, 0x0C, 0x0D,
                         0x00,  // not interpreted
                         0x0E, 0x0F,
                         0x00,  // status
                         0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                         0x01};  // control disabled
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
    const SettingsReply decoded = decodeSettingsReply(bytes.data());
    EXPECT_EQ(decoded.settings, sampleReply().settings);
    EXPECT_EQ(decoded.calibration, sampleReply().calibration);
    EXPECT_EQ(decoded.status, 0);
}

struct ControlFlagCase {
    std::uint8_t byte;
    bool disabled;
};

class ControlDisabledFlag : public ::testing::TestWithParam<ControlFlagCase> {};

// The flag is compared with 1, not tested for being nonzero: 0x02 and 0xFF both read as not
// disabled.
TEST_P(ControlDisabledFlag, OnlyOneMeansDisabled) {
    auto bytes = encodeSettingsReply(sampleReply());
    // Offset 37 is the last byte of the reply; in a settings block the same flag is at 27.
    bytes[37] = GetParam().byte;
    EXPECT_EQ(decodeSettingsReply(bytes.data()).settings.controlDisabled, GetParam().disabled);
}

INSTANTIATE_TEST_SUITE_P(Flags, ControlDisabledFlag,
                         ::testing::Values(ControlFlagCase{0x01, true}, ControlFlagCase{0x00, false},
                                           ControlFlagCase{0x02, false}, ControlFlagCase{0xFF, false}));

struct AcceptanceCase {
    std::size_t bytesRead;
    std::uint8_t status;
    SettingsReplyCheck check;
};

class SettingsReplyAcceptance : public ::testing::TestWithParam<AcceptanceCase> {};

// The length must be exactly 38: a count of 39 is Short just like 37. With the full length, a
// status other than 0 gives BadStatus.
TEST_P(SettingsReplyAcceptance, NeedsAllBytesAndStatusZero) {
    auto bytes = encodeSettingsReply(sampleReply());
    bytes[28] = GetParam().status;
    EXPECT_EQ(checkSettingsReply(bytes.data(), GetParam().bytesRead), GetParam().check);
}

INSTANTIATE_TEST_SUITE_P(Replies, SettingsReplyAcceptance,
                         ::testing::Values(AcceptanceCase{38, 0, SettingsReplyCheck::Accepted},
                                           AcceptanceCase{38, 5, SettingsReplyCheck::BadStatus},
                                           AcceptanceCase{38, 3, SettingsReplyCheck::BadStatus},
                                           AcceptanceCase{37, 0, SettingsReplyCheck::Short},
                                           AcceptanceCase{0, 0, SettingsReplyCheck::Short},
                                           AcceptanceCase{39, 0, SettingsReplyCheck::Short}));

TEST(SettingsBlockCoding, WritesTheExampleBlock) {
    UnitSettings settings;
    settings.frequencyCode = 10;
    settings.intervalMinutes = 300;
    settings.controlDisabled = true;
    // Filled with 0xEE so that a byte the encoder leaves untouched shows up; settings not assigned
    // above must be written as zeros.
    Bytes block(kSettingsBlockSize, 0xEE);
    encodeSettingsBlock(settings, block.data());
    Bytes expected(kSettingsBlockSize, 0x00);
    expected[24] = 0x0A;
    expected[25] = 0x01;
    expected[26] = 0x2C;
    expected[27] = 0x01;
    EXPECT_EQ(block, expected);
}

// The first 25 bytes, up to and including the frequency code, are the same in both. After that the
// block has no unused byte, so the interval is at 25 and 26 instead of 26 and 27, and the flag
// follows at once. Copying a reply's bytes into a block would therefore shift these settings.
TEST(SettingsBlockCoding, SharesTheReplysFirstBytesAndRoundTrips) {
    const UnitSettings settings = sampleReply().settings;
    Bytes block(kSettingsBlockSize);
    encodeSettingsBlock(settings, block.data());
    const auto reply = encodeSettingsReply(sampleReply());
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 25, reply.begin()));
    EXPECT_EQ(block[25], 0x0E);
    EXPECT_EQ(block[26], 0x0F);
    EXPECT_EQ(block[27], 0x01);
    EXPECT_EQ(decodeSettingsBlock(block.data()), settings);
}

// 4096 is 0x1000, whose low byte is zero: if the high byte were lost, the range would go out as 0.
TEST(SettingsBlockCoding, FullRangeValueCarriesItsHighByte) {
    UnitSettings settings;
    settings.range[0] = 4096;
    Bytes block(kSettingsBlockSize);
    encodeSettingsBlock(settings, block.data());
    EXPECT_EQ(block[0], 0x10);
    EXPECT_EQ(block[1], 0x00);
}

TEST(ReplySizes, FollowTheCommand) {
    // A size of 0 means that the command gets no reply, so there is nothing to wait for after
    // sending it.
    const std::vector<std::pair<std::uint8_t, std::size_t>> cases{
        {CMD_HELLO, 1}, {CMD_READ_SETTINGS, 38}, {CMD_MEASURE, 9}, {CMD_LEVEL, 2},
        {CMD_WRITE_SETTINGS, 0}, {CMD_CALIBRATE, 0}, {CMD_MEASURE_DONE, 0}, {CMD_RELEASE, 0}};
    for (const auto& [command, size] : cases) {
        // Cast to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(replySize(command), size) << int(command);
    }
}

TEST(LevelReplyCoding, IsOneWordHighByteFirst) {
    // 0x01F4 is 256 + 244 = 500. The reply is these two bytes alone, with no checksum or status.
    const Bytes bytes{0x01, 0xF4};
    EXPECT_EQ(decodeLevelReply(bytes.data()), 500);
    const auto encoded = encodeLevelReply(500);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), bytes);
}

}  // namespace
