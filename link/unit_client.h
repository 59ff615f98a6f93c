#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "discovery.h"
#include "protocol.h"
#include "serial_link.h"
#include "settings_diff.h"

namespace zorvik {

// A settings read: accepted (with the reply), short (how many bytes came), or a reply whose status
// byte reports an error.
struct SettingsReading {
    SettingsReplyCheck check = SettingsReplyCheck::Short;
    std::uint32_t bytesRead = 0;
    // The size a whole reply has.
    std::uint32_t bytesExpected = kSettingsReplySize;
    // Decoded for Accepted and BadStatus.
    SettingsReply reply;
    // The port went away during the exchange.
    bool portLost = false;

    bool accepted() const { return check == SettingsReplyCheck::Accepted; }
};

struct SettingsWrite {
    bool commandSent = false;
    bool blockSent = false;

    bool whole() const { return commandSent && blockSent; }
};

// What a measurement exchange brought.
struct Measurement {
    enum class Outcome {
        Measured,       // a whole frame whose checksum matched
        ReceiveError,   // not a whole frame (short, long, or nothing)
        ChecksumError,  // a whole frame whose checksum did not match
    };
    Outcome outcome = Outcome::ReceiveError;
    std::uint32_t bytesRead = 0;
    // The size a whole frame has.
    std::uint32_t bytesExpected = kMeasurementFrameSize;
    // For Measured: the levels as the unit sent them, and the lines whose level is above
    // kMaxPlausibleLevel, which keep their previous value.
    LineWords levels{};
    std::array<bool, kLineCount> overLimit{};
    // For ChecksumError: the sum over the frame and the sum the unit sent.
    std::uint8_t computedChecksum = 0;
    std::uint8_t receivedChecksum = 0;
    bool portLost = false;

    bool anyOverLimit() const;
};

// How a write turned out once the unit's settings were read back.
struct WriteCheck {
    enum class Verdict {
        Kept,     // the unit holds every value written
        NotKept,  // it answered, but holds other values (see differences)
        Unread,   // the settings could not be read back
    };
    Verdict verdict = Verdict::Unread;
    std::vector<SettingDifference> differences;
};

// Compares the values written with what the unit reports after the write (nothing when it could not be
// read back), as raw words: a unit that holds 5000 where 4096 was written did not keep the write, even
// though a field would show both as 4096.
WriteCheck checkWrite(const UnitSettings& written, const std::optional<UnitSettings>& heldAfter);

// The one place the unit is spoken to. Each exchange sends its bytes, waits the unit's pauses and
// judges the reply; callers only map the result to what they show. Waits go through the injected
// sleeper so the window can keep painting.
class UnitClient {
public:
    explicit UnitClient(Sleeper sleep, TransportFactory transports = {});

    // Greets the candidates in turn; on success the link stays open on the port that answered.
    // Whatever port was open before is closed first.
    ScanResult find(const QStringList& candidates, const Discovery::AttemptSeen& seen = {});
    bool connected() const { return m_link.isOpen(); }
    QString port() const { return m_link.portName(); }
    void close() { m_link.close(); }

    SettingsReading readSettings();
    // Sends the settings block, releases the unit and closes the port: the unit needs kStoreTime
    // before it answers again.
    SettingsWrite writeSettings(const UnitSettings& settings);
    // True when the command went out; the unit gives no sign while it calibrates.
    bool startCalibration();
    Measurement measure();
    // Waits the unit's pause after a frame, then acknowledges it. True when the byte went out.
    bool finishMeasurement();
    // The live level; nothing when no whole reply came.
    std::optional<std::uint16_t> pollLevel();
    // True when the release byte went out.
    bool release();
    // Whether the port is still there (a pulled cable shows here); false once it has gone.
    bool stillThere();

private:
    bool sendCommand(std::uint8_t command);

    Sleeper m_sleep;
    SerialLink m_link;
};

}  // namespace zorvik
