#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "port_scan.h"
#include "port_transport.h"
#include "protocol.h"
#include "settings_diff.h"
#include "sleeper.h"

namespace zorvik {

class SerialLink;

// The long waits of the unit's exchanges. Only the tool's tests shorten them; a unit needs the full times.
struct UnitWaits {
    // A written block, before the unit answers again.
    std::chrono::milliseconds storeTime = kStoreTime;
    // The unit calibrates without a word for this many steps of this length.
    std::chrono::milliseconds calibrationStep = kCalibrationStep;
    int calibrationSteps = kCalibrationSteps;
};

// How long a calibration takes the unit.
constexpr std::chrono::seconds kCalibrationTime =
    std::chrono::duration_cast<std::chrono::seconds>(kCalibrationStep * kCalibrationSteps);

// A settings read: accepted (with the reply), short (how many bytes came), a reply whose status byte
// reports an error, or the port gone during the exchange.
struct SettingsReading {
    enum class Outcome { Accepted, Short, BadStatus, PortLost };
    Outcome outcome = Outcome::Short;
    std::uint32_t bytesRead = 0;
    // The size a whole reply has.
    std::uint32_t bytesExpected = kSettingsReplySize;
    // Decoded for Accepted and BadStatus.
    SettingsReply reply;

    bool accepted() const { return outcome == Outcome::Accepted; }
};

// What a measurement exchange brought.
struct Measurement {
    enum class Outcome {
        Measured,       // a whole frame whose checksum matched
        ReceiveError,   // not a whole frame (short, long, or nothing)
        ChecksumError,  // a whole frame whose checksum did not match
        PortLost,       // the port went away during the exchange
    };
    Outcome outcome = Outcome::ReceiveError;
    std::uint32_t bytesRead = 0;
    // The size a whole frame has.
    std::uint32_t bytesExpected = kMeasurementFrameSize;
    // For Measured: the levels as the unit sent them, and the lines whose level is above levelLimit,
    // which keep their previous value.
    LineWords levels{};
    std::array<bool, kLineCount> overLimit{};
    int levelLimit = kMaxPlausibleLevel;
    // For ChecksumError: the sum over the frame and the sum the unit sent.
    std::uint8_t computedChecksum = 0;
    std::uint8_t receivedChecksum = 0;

    bool anyOverLimit() const;
    // A turn while the unit's port is away: nothing was sent, nothing measured.
    static Measurement whileAway();
};

// A settings block sent to the unit, which stores it for `storeTime` before it answers again; the write
// is checked by reading the settings back after that.
struct PendingWrite {
    UnitSettings written;
    // The port written to: the same unit must answer the check.
    QString port;
    // False when the command or the block did not go out whole.
    bool sentWhole = false;
    std::chrono::milliseconds storeTime{0};
};

// How a write turned out once the settings were read after it.
struct WriteCheck {
    enum class Verdict {
        Kept,       // the unit holds every value written
        NotKept,    // it answered, but holds other values (see differences)
        Unread,     // the settings could not be read back
        OtherUnit,  // a unit answered on another port (see otherPort), so nothing was compared
    };
    Verdict verdict = Verdict::Unread;
    std::vector<SettingDifference> differences;
    QString otherPort;
};

// Judges a write by the read after it: the port where a unit answered (none when none did) and the
// settings accepted there (none when they were not). Only the unit on the port written to can say whether
// it kept the write; its values are compared as raw words: a unit that holds 5000 where 4096 was written
// did not keep the write, even though a field would show both as 4096.
WriteCheck checkWrite(const PendingWrite& pending, const std::optional<QString>& answeredOn,
                      const std::optional<UnitSettings>& heldAfter);

// A write's check by the client: the port greeted again, the settings read back and compared.
struct WriteVerification {
    WriteCheck check;
    // Why the check is Unread: the greeting's result, and the read when the unit answered it.
    ScanResult scan;
    std::optional<SettingsReading> reading;
};

// The unit looked for again after its port went away: found, and its settings read there.
struct Reconnection {
    // Where the unit answered and its settings were accepted; none while it is not back.
    std::optional<QString> port;
    // The settings read there, when a unit answered the greeting.
    std::optional<SettingsReading> reading;

    bool back() const { return port.has_value(); }
};

// A calibration waited out step by step.
struct Calibration {
    enum class Outcome {
        Done,        // every step waited out on a port that stayed there
        NotStarted,  // the command did not go out: the unit is not calibrating
        PortLost,    // the port went away during the wait
        Stopped,     // the caller stopped the wait; the unit goes on calibrating
    };
    Outcome outcome = Outcome::NotStarted;
    int stepsDone = 0;
};

// Told once the calibration has started (0) and after each step with the steps done so far; returning
// false stops the wait.
using CalibrationProgress = std::function<bool(int stepsDone)>;

// The one place the unit is spoken to. Each call is one whole transaction: it sends its bytes, waits the
// unit's pauses and judges the reply; callers only map the result to what they show. Waits go through
// the injected sleeper so the window can keep painting.
class UnitClient {
public:
    explicit UnitClient(Sleeper sleep, TransportFactory transports = {}, UnitWaits waits = {});
    ~UnitClient();
    UnitClient(const UnitClient&) = delete;
    UnitClient& operator=(const UnitClient&) = delete;

    const UnitWaits& waits() const { return m_waits; }

    // Greets the candidates in turn; on success the port that answered stays open. Whatever port was
    // open before is closed first.
    ScanResult find(const QStringList& candidates, const AttemptSeen& seen = {});
    bool connected() const;
    QString port() const;
    // The port that went away during an exchange, until the next find() or close(); empty when none did.
    QString lostPort() const;
    void close();
    // After a port went away: greets `lost` first, then the other `candidates` in their order, and reads the
    // settings where the unit answers. A unit whose settings cannot be read is not taken back: its port is
    // closed again. Says nothing on the way; nothing is written to the unit but the greeting and the read.
    Reconnection reconnect(const QString& lost, const QStringList& candidates);

    // A read that is not accepted releases the unit, ready for its next command.
    SettingsReading readSettings();
    // Sends the settings block, releases the unit and closes the port: the unit stores the block before
    // it answers again, so the caller waits the pending write's storeTime before verifying it.
    PendingWrite writeSettings(const UnitSettings& settings);
    // Greets the written port again, reads the settings back, releases the unit and compares.
    WriteVerification verifyWrite(const PendingWrite& pending);
    // Starts the calibration and waits its steps, watching that the port stays there.
    Calibration calibrate(const CalibrationProgress& progress = {});
    // Asks for a frame, judges it, and, unless the port went away, acknowledges it after the unit's pause.
    // On a port that has gone away already nothing is sent, and the outcome is PortLost again.
    Measurement measure();
    // The live level; nothing when no whole reply came.
    std::optional<std::uint16_t> pollLevel();
    // True when the release byte went out.
    bool release();

private:
    bool sendCommand(std::uint8_t command);
    Measurement takeFrame();

    Sleeper m_sleep;
    UnitWaits m_waits;
    std::unique_ptr<SerialLink> m_link;
};

}  // namespace zorvik
