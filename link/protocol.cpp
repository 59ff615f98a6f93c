/*
 * Translates between the unit's byte layouts and the program's structures, in both directions.
 * Settings travel in two layouts, the reply and the block, which share their first 25 bytes and
 * then place the interval and the control flag differently; only the reply adds a status and
 * calibration words. Decoders do not check lengths, so callers must first make sure that enough
 * bytes are there. Every 16-bit value passes through the same pair of word functions, which fixes
 * the byte order in one place.
 */
#include "protocol.h"

namespace zorvik {
namespace {

// Each group of four line words takes 8 bytes, so the groups start at 0, 8 and 16 and the single
// frequency byte follows at 24.
constexpr std::size_t kRangeOffset = 0;
constexpr std::size_t kErrorDurationOffset = 8;
constexpr std::size_t kShortCircuitOffset = 16;
constexpr std::size_t kFrequencyOffset = 24;

// The reply's interval starts at 26, not 25: byte 25 is never decoded, and the encoder leaves it
// zero. Calibration fills 29 to 36, just before the flag.
constexpr std::size_t kReplyIntervalOffset = 26;
constexpr std::size_t kReplyStatusOffset = 28;
constexpr std::size_t kReplyCalibrationOffset = 29;
constexpr std::size_t kReplyControlDisabledOffset = 37;

// Here the interval follows the frequency byte directly, at 25 and 26, so reply offsets must not
// be used for a block.
constexpr std::size_t kBlockIntervalOffset = 25;
constexpr std::size_t kBlockControlDisabledOffset = 27;

constexpr std::size_t kFrameChecksumOffset = 8;
constexpr std::uint8_t kControlDisabledFlag = 1;

LineWords decodeLines(const std::uint8_t* bytes, std::size_t offset) {
    LineWords words{};
    for (int line = 0; line < kLineCount; ++line) {
        words[line] = decodeWord(bytes, offset + 2 * line);
    }
    return words;
}

void encodeLines(const LineWords& words, std::uint8_t* bytes, std::size_t offset) {
    for (int line = 0; line < kLineCount; ++line) {
        encodeWord(bytes, offset + 2 * line, words[line]);
    }
}

// Bytes 0 to 24 are laid out alike in the reply and in the block.
void decodeCommonPart(const std::uint8_t* bytes, UnitSettings& settings) {
    settings.range = decodeLines(bytes, kRangeOffset);
    settings.errorDuration = decodeLines(bytes, kErrorDurationOffset);
    settings.shortCircuit = decodeLines(bytes, kShortCircuitOffset);
    settings.frequencyCode = bytes[kFrequencyOffset];
}

void encodeCommonPart(const UnitSettings& settings, std::uint8_t* bytes) {
    encodeLines(settings.range, bytes, kRangeOffset);
    encodeLines(settings.errorDuration, bytes, kErrorDurationOffset);
    encodeLines(settings.shortCircuit, bytes, kShortCircuitOffset);
    bytes[kFrequencyOffset] = settings.frequencyCode;
}

}  // namespace

// Gives the number of bytes to expect after a command; 0 stands for any command not listed here.
std::size_t replySize(std::uint8_t command) {
    switch (command) {
        case CMD_HELLO:
            return kHelloReplySize;
        case CMD_READ_SETTINGS:
            return kSettingsReplySize;
        case CMD_MEASURE:
            return kMeasurementFrameSize;
        case CMD_LEVEL:
            return kLevelReplySize;
        default:
            return 0;
    }
}

std::uint16_t decodeWord(const std::uint8_t* bytes, std::size_t offset) {
    // High byte first: 0x01 0x2C gives 256 + 44 = 300. The bytes are widened to int before the
    // shift, so the high one is not lost.
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

void encodeWord(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Covers every field that both layouts carry. Status and calibration belong to the reply and play
// no part in equality.
bool UnitSettings::operator==(const UnitSettings& other) const {
    return range == other.range && errorDuration == other.errorDuration &&
           shortCircuit == other.shortCircuit && frequencyCode == other.frequencyCode &&
           intervalMinutes == other.intervalMinutes && controlDisabled == other.controlDisabled;
}

// Reads up to byte 37 and does not judge the status; checkSettingsReply does that and checks the
// length.
SettingsReply decodeSettingsReply(const std::uint8_t* bytes) {
    SettingsReply reply;
    decodeCommonPart(bytes, reply.settings);
    reply.settings.intervalMinutes = decodeWord(bytes, kReplyIntervalOffset);
    // Exactly 1 means disabled; any other value reads as enabled.
    reply.settings.controlDisabled = bytes[kReplyControlDisabledOffset] == kControlDisabledFlag;
    reply.status = bytes[kReplyStatusOffset];
    reply.calibration = decodeLines(bytes, kReplyCalibrationOffset);
    return reply;
}

std::array<std::uint8_t, kSettingsReplySize> encodeSettingsReply(const SettingsReply& reply) {
    std::array<std::uint8_t, kSettingsReplySize> bytes{};
    encodeCommonPart(reply.settings, bytes.data());
    encodeWord(bytes.data(), kReplyIntervalOffset, reply.settings.intervalMinutes);
    bytes[kReplyStatusOffset] = reply.status;
    encodeLines(reply.calibration, bytes.data(), kReplyCalibrationOffset);
    bytes[kReplyControlDisabledOffset] = reply.settings.controlDisabled ? kControlDisabledFlag : 0;
    return bytes;
}

SettingsReplyCheck checkSettingsReply(const std::uint8_t* bytes, std::size_t bytesRead) {
    // The length is tested first so that the status byte is read only from a complete reply. Any
    // other count, even a larger one, is reported as Short.
    if (bytesRead != kSettingsReplySize) {
        return SettingsReplyCheck::Short;
    }
    return bytes[kReplyStatusOffset] == 0 ? SettingsReplyCheck::Accepted : SettingsReplyCheck::BadStatus;
}

// Writes bytes 0 to 27, so the caller must provide room for at least 28.
void encodeSettingsBlock(const UnitSettings& settings, std::uint8_t* out) {
    encodeCommonPart(settings, out);
    encodeWord(out, kBlockIntervalOffset, settings.intervalMinutes);
    out[kBlockControlDisabledOffset] = settings.controlDisabled ? kControlDisabledFlag : 0;
}

UnitSettings decodeSettingsBlock(const std::uint8_t* bytes) {
    UnitSettings settings;
    decodeCommonPart(bytes, settings);
    settings.intervalMinutes = decodeWord(bytes, kBlockIntervalOffset);
    settings.controlDisabled = bytes[kBlockControlDisabledOffset] == kControlDisabledFlag;
    return settings;
}

std::uint8_t measurementChecksum(const std::uint8_t* frame) {
    std::uint8_t sum = 0;
    for (int line = 0; line < kLineCount; ++line) {
        // Adds only the low byte of each level, at offsets 1, 3, 5 and 7, and keeps the sum modulo
        // 256: low bytes 200, 100, 0 and 0 add up to 300 and give 44.
        sum = static_cast<std::uint8_t>(sum + frame[2 * line + 1]);
    }
    return sum;
}

MeasurementFrame decodeMeasurementFrame(const std::uint8_t* bytes) {
    MeasurementFrame frame;
    frame.level = decodeLines(bytes, 0);
    // The received and the computed sums are both kept; comparing them is left to the caller.
    frame.checksum = bytes[kFrameChecksumOffset];
    frame.computedChecksum = measurementChecksum(bytes);
    return frame;
}

std::array<std::uint8_t, kMeasurementFrameSize> encodeMeasurementFrame(const LineWords& levels,
                                                                       std::uint8_t checksumError) {
    std::array<std::uint8_t, kMeasurementFrameSize> bytes{};
    encodeLines(levels, bytes.data(), 0);
    // The levels must already be in place, since the sum is taken from the encoded bytes. A
    // checksumError of 0 gives a matching frame; any other value makes the sums differ by that
    // amount, modulo 256.
    bytes[kFrameChecksumOffset] =
        static_cast<std::uint8_t>(measurementChecksum(bytes.data()) + checksumError);
    return bytes;
}

// Needs two readable bytes and, unlike a measurement frame, has no checksum to compare.
std::uint16_t decodeLevelReply(const std::uint8_t* bytes) {
    return decodeWord(bytes, 0);
}

std::array<std::uint8_t, kLevelReplySize> encodeLevelReply(std::uint16_t level) {
    std::array<std::uint8_t, kLevelReplySize> bytes{};
    encodeWord(bytes.data(), 0, level);
    return bytes;
}

}  // namespace zorvik
