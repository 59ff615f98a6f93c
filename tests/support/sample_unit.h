#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

#include "frame_bytes.h"
#include "protocol.h"
#include "unit_model.h"

// A sample unit's settings, calibration, levels and replies, laid out by hand, for the tests of the
// simulated unit with and without its line.
namespace sample_unit {

inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

inline zorvik::UnitSettings sampleSettings() {
    zorvik::UnitSettings settings;
    settings.range = {310, 420, 530, 640};
    settings.errorDuration = {15, 25, 35, 55};
    settings.shortCircuit = {3100, 3300, 3700, 3950};
    settings.frequencyCode = 10;
    settings.intervalMinutes = 5;
    settings.controlDisabled = true;
    return settings;
}

constexpr zorvik::LineWords kSampleCalibration{1990, 2005, 2013, 1977};
constexpr zorvik::LineWords kSampleLevels{2000, 2021, 2066, 1962};

// sampleSettings(), status 0 and kSampleCalibration.
inline QByteArray sampleSettingsReply() {
    return hex(
        "0136 01a4 0212 0280  000f 0019 0023 0037  0c1c 0ce4 0e74 0f6e"
        "0a 00 0005 00  07c6 07d5 07dd 07b9  01");
}

struct CommandReply {
    const char* name;
    std::uint8_t command;
    QByteArray reply;
};

// What the sample unit, standing still, answers to each command.
inline std::vector<CommandReply> sampleReplies() {
    return {
        {"greeting", zorvik::CMD_HELLO, hex("58")},
        {"settings", zorvik::CMD_READ_SETTINGS, sampleSettingsReply()},
        {"measurement", zorvik::CMD_MEASURE, hex("07d007e5081207aa71")},
        {"level", zorvik::CMD_LEVEL, hex("0812")},
        {"end of measuring", zorvik::CMD_MEASURE_DONE, {}},
        {"release", zorvik::CMD_RELEASE, {}},
        {"calibration", zorvik::CMD_CALIBRATE, {}},
        {"unknown", 0x00, {}},
        {"unknown high", 0xFF, {}},
    };
}

// Every command byte shows up in this one's settings block: none of them may be taken for a command.
inline zorvik::UnitSettings settingsWithEveryCommandByte() {
    zorvik::UnitSettings settings;
    settings.range = {0x0155, 0x0218, 0x0260, 0x0317};
    settings.errorDuration = {0x0040, 0x0019, 0x0015, 0x00FA};
    settings.shortCircuit = {3000, 3210, 3555, 3999};
    settings.frequencyCode = 0x55;
    settings.intervalMinutes = 0x0118;
    settings.controlDisabled = false;
    return settings;
}

inline QByteArray settingsBlock(const zorvik::UnitSettings& settings) {
    std::array<std::uint8_t, zorvik::kSettingsBlockSize> block{};
    zorvik::encodeSettingsBlock(settings, block.data());
    return zorvik::toBytes(block);
}

inline zorvik::sim::Faults withFault(void (*set)(zorvik::sim::Faults&)) {
    zorvik::sim::Faults faults;
    set(faults);
    return faults;
}

}  // namespace sample_unit
