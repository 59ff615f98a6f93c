#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The unit's byte protocol: one command byte from us, then either a fixed-size block from us, a fixed-size
// reply from the unit, or nothing. Frames are recognised only by their length.
namespace zorvik {

constexpr std::uint8_t CMD_HELLO = 0x55;
constexpr std::uint8_t HELLO_ACK = 0x58;
constexpr std::uint8_t CMD_READ_SETTINGS = 0x15;
constexpr std::uint8_t CMD_WRITE_SETTINGS = 0x40;
constexpr std::uint8_t CMD_CALIBRATE = 0x17;
constexpr std::uint8_t CMD_MEASURE = 0x18;
constexpr std::uint8_t CMD_MEASURE_DONE = 0x19;
constexpr std::uint8_t CMD_LEVEL = 0x60;
constexpr std::uint8_t CMD_RELEASE = 0xFA;

constexpr std::size_t kHelloReplySize = 1;
constexpr std::size_t kSettingsReplySize = 38;
constexpr std::size_t kSettingsBlockSize = 28;
constexpr std::size_t kMeasurementFrameSize = 9;
constexpr std::size_t kLevelReplySize = 2;

// The largest values the line carries: a 16-bit word and a byte.
constexpr int kMaxWord = 0xFFFF;
constexpr int kMaxByte = 0xFF;

constexpr int kLineCount = 4;
// Levels above this are not something the unit's converter can produce.
constexpr int kMaxPlausibleLevel = 4095;

using LineWords = std::array<std::uint16_t, kLineCount>;

// The unit's pauses. It takes a command only after it has settled from the one before, and stores a
// written block and runs its calibration without a word, so we wait for both.
constexpr std::chrono::milliseconds kCommandSettle{1};       // after opening, around 0x15, after a block
constexpr std::chrono::milliseconds kHelloWait{100};         // between CMD_HELLO and its answer
constexpr std::chrono::milliseconds kMeasureDoneDelay{100};  // between a frame and CMD_MEASURE_DONE
constexpr std::chrono::milliseconds kStoreTime{3000};        // a written block, before the unit answers
constexpr std::chrono::milliseconds kCalibrationStep{1000};
constexpr int kCalibrationSteps = 30;
// How long the unit may take over a reply: this much per byte asked for.
constexpr std::chrono::milliseconds kReadTimePerByte{10};
// A USB serial adapter holds bytes that fill no USB packet until its latency timer runs out, 16 ms on
// FTDI's chips unless set lower: the tail of every reply comes that much later than the unit sent it.
constexpr std::chrono::milliseconds kAdapterLatency{16};

// How long a reply of `bytes` may take to arrive: the unit's time, then the adapter's latency. A level
// reply (2 bytes) is given 36 ms.
constexpr std::chrono::milliseconds replyDeadline(std::size_t bytes) {
    return kReadTimePerByte * static_cast<int>(bytes) + kAdapterLatency;
}

// Size of the reply the unit sends to a command, 0 for commands it does not answer.
std::size_t replySize(std::uint8_t command);

std::uint16_t decodeWord(const std::uint8_t* bytes, std::size_t offset);
void encodeWord(std::uint8_t* bytes, std::size_t offset, std::uint16_t value);

// The editable settings, as they travel in both settings layouts.
struct UnitSettings {
    LineWords range{};
    LineWords errorDuration{};
    LineWords shortCircuit{};
    std::uint8_t frequencyCode = 0;
    std::uint16_t intervalMinutes = 0;
    bool controlDisabled = false;

    bool operator==(const UnitSettings& other) const;
    bool operator!=(const UnitSettings& other) const { return !(*this == other); }
};

// `SettingsReply` (38 bytes).
struct SettingsReply {
    UnitSettings settings;
    std::uint8_t status = 0;
    LineWords calibration{};
};

SettingsReply decodeSettingsReply(const std::uint8_t* bytes);
std::array<std::uint8_t, kSettingsReplySize> encodeSettingsReply(const SettingsReply& reply);

enum class SettingsReplyCheck { Accepted, Short, BadStatus };
// A reply counts only when all 38 bytes arrived and the unit reports status 0.
SettingsReplyCheck checkSettingsReply(const std::uint8_t* bytes, std::size_t bytesRead);

// `SettingsBlock` (28 bytes).
void encodeSettingsBlock(const UnitSettings& settings, std::uint8_t* out);
UnitSettings decodeSettingsBlock(const std::uint8_t* bytes);

// `MeasurementFrame` (9 bytes).
struct MeasurementFrame {
    LineWords level{};
    std::uint8_t checksum = 0;
    std::uint8_t computedChecksum = 0;

    bool checksumMatches() const { return checksum == computedChecksum; }
};

// 8-bit wrapping sum of the four low bytes; the high bytes are not covered.
std::uint8_t measurementChecksum(const std::uint8_t* frame);
MeasurementFrame decodeMeasurementFrame(const std::uint8_t* bytes);
// The frame for `levels`, its checksum `checksumError` above the right one (wrapping): 0 for a good frame.
std::array<std::uint8_t, kMeasurementFrameSize> encodeMeasurementFrame(const LineWords& levels,
                                                                       std::uint8_t checksumError = 0);

// `LevelReply` (2 bytes).
std::uint16_t decodeLevelReply(const std::uint8_t* bytes);
std::array<std::uint8_t, kLevelReplySize> encodeLevelReply(std::uint16_t level);

}  // namespace zorvik
