#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "fault_injector.h"
#include "protocol.h"

namespace zorvik::sim {

// What the faults below put into a measurement: line 1's level, and how far the checksum is off.
constexpr std::uint16_t kAboveLimitLevel = kMaxPlausibleLevel + 1;
constexpr std::uint8_t kWrongChecksumError = 1;

// Misbehaviour the simulated unit can be told to show. The defaults describe a healthy unit.
struct Faults {
    bool silent = false;                      // never answers anything
    std::optional<std::uint8_t> helloAnswer;  // answers CMD_HELLO with this byte instead of HELLO_ACK
    std::chrono::milliseconds helloDelay{0};  // answers CMD_HELLO this late
    std::chrono::milliseconds replyDelay{0};  // answers every other command this late, as an adapter may
    std::optional<std::size_t> replyLength;   // cuts every reply (not the greeting) to this many bytes
    std::uint8_t settingsStatus = 0;          // status byte of every SettingsReply
    bool wrongChecksum = false;               // every MeasurementFrame's checksum is kWrongChecksumError off
    bool levelAboveLimit = false;             // line 1 of every MeasurementFrame reads kAboveLimitLevel
    bool keepsOldInterval = false;            // takes a written block but keeps its old interval
    // Once asked for its settings, takes no more bytes, as a line whose flow stopped: the configurator's
    // next write does not leave (the pseudo-terminal's unit only).
    bool stopsTakingAfterSettings = false;
};

// One exchange as the unit saw it: a command that gets a reply, or a settings write.
struct ExchangeRecord {
    std::uint8_t command = 0;
    FaultKind fault = FaultKind::None;
    bool scripted = false;
    QByteArray inTime;  // sent at once, in time for the configurator's read
    QByteArray late;    // sent after a delay
    bool pulled = false;
    std::chrono::steady_clock::time_point at;      // when the command arrived
    std::chrono::steady_clock::time_point sentAt;  // when the bytes sent at once went out
};

// Bytes the unit puts on the line `delay` after the byte that asked for them.
struct Outgoing {
    QByteArray bytes;
    std::chrono::milliseconds delay{0};
    // The exchange they belong to, as an index into UnitModel::exchanges().
    std::optional<std::size_t> record;
    // The cable comes out once the bytes are sent (there may be none).
    bool pullAfterSending = false;
};

// What the unit does about one byte it received.
struct Reaction {
    std::optional<Outgoing> send;
    // The cable comes out at once: the bytes behind this one never reach the unit.
    bool pull = false;
    // The line stops taking bytes from now on; what is to be sent still goes out.
    bool stopTaking = false;
};

// The unit's behaviour without a line: it takes the configurator's bytes one at a time with the time
// each arrived, says what goes back, and keeps its settings and the record of every exchange. Whoever
// drives it owns the clock, the line and the lock.
class UnitModel {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kDefaultCalibrationTime{3000};

    UnitModel();

    Reaction receive(std::uint8_t byte, TimePoint now);
    // `count` of `outgoing`'s bytes went on the line at `at`: a line without flow control may take fewer.
    void sent(const Outgoing& outgoing, qsizetype count, TimePoint at);
    // The cable came out: a settings block on its way is lost with it.
    void lineLost();
    // Time has come to `now`: a calibration due by then is over.
    void advance(TimePoint now);
    // When advance() next has something to do.
    std::optional<TimePoint> nextChange() const { return m_calibrationDone; }

    const Faults& faults() const { return m_faults; }
    void setFaults(const Faults& faults) { m_faults = faults; }
    const UnitSettings& settings() const { return m_settings; }
    void setSettings(const UnitSettings& settings) { m_settings = settings; }
    const LineWords& calibration() const { return m_calibration; }
    void setCalibration(const LineWords& calibration) { m_calibration = calibration; }
    // Unless drifting is switched off they wander slowly around where they are, one step per measurement.
    const LineWords& levels() const { return m_levels; }
    void setLevels(const LineWords& levels) { m_levels = levels; }
    void setDrifting(bool drifting) { m_drifting = drifting; }
    // How long a calibration takes before the calibration values become the current levels.
    void setCalibrationTime(std::chrono::milliseconds duration) { m_calibrationTime = duration; }

    // The next time `command` arrives, answer exactly `reply` (queued per command, one entry used per
    // arrival). Neither fixed nor random faults apply to scripted replies.
    void scriptReply(std::uint8_t command, const QByteArray& reply);

    // Returns the seed in use.
    std::uint64_t setRandomFaults(const RandomFaults& random) {
        return m_faultInjector.setRandomFaults(random);
    }
    const RandomFaults& randomFaults() const { return m_faultInjector.randomFaults(); }

    const std::vector<ExchangeRecord>& exchanges() const { return m_records; }

private:
    struct Exchange : PlannedReply {
        bool recorded = false;
        bool scripted = false;
    };

    Reaction takeBlockByte(std::uint8_t byte);
    Reaction takeCommand(std::uint8_t command, TimePoint now);
    Reaction pullNow(std::optional<std::size_t> record);
    Exchange replyFor(std::uint8_t command);
    QByteArray normalReply(std::uint8_t command) const;
    void drift();

    Faults m_faults;
    UnitSettings m_settings;
    LineWords m_calibration;
    LineWords m_levels;
    bool m_drifting = true;
    std::chrono::milliseconds m_calibrationTime;
    std::optional<TimePoint> m_calibrationDone;
    std::map<std::uint8_t, std::deque<QByteArray>> m_scripts;
    std::mt19937 m_driftRandom;
    FaultInjector m_faultInjector;
    std::vector<ExchangeRecord> m_records;

    bool m_inBlock = false;
    std::vector<std::uint8_t> m_block;
    TimePoint m_blockDeadline;
    std::optional<std::size_t> m_blockRecord;
    std::optional<std::size_t> m_pullInBlockAt;
};

}  // namespace zorvik::sim
