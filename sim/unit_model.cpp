/*
 * Turns single received bytes into replies and state changes, without touching a line or a clock
 * itself. receive() first settles whatever time has brought about, then treats the byte either as
 * part of a settings block or as a command. For a command, the state change comes first, then
 * replyFor() shapes the answer from scripts, fixed faults and random faults, and the exchange is
 * recorded. The caller puts the returned bytes on the line and reports back through sent(), which
 * finds the record by its index.
 */
#include "unit_model.h"

#include <algorithm>

#include "frame_bytes.h"
#include "sim_logging.h"

// Messages below info level are off by default, so the dropped-block note shows only once this
// category's debug output is enabled.
Q_LOGGING_CATEGORY(lcSim, "zorvik.sim", QtInfoMsg)

namespace zorvik::sim {
namespace {

using namespace std::chrono_literals;

// A settings block that has not arrived whole by then is dropped, so the unit listens for commands again.
constexpr std::chrono::milliseconds kBlockTimeout = 1s;

// Levels wander by at most this much per sample and never leave the band a healthy line shows.
constexpr int kDriftStep = 3;
constexpr int kDriftFloor = 1500;
constexpr int kDriftCeiling = 2500;
// A fixed seed makes the levels wander the same way in every run that takes the same measurements.
constexpr std::mt19937::result_type kDriftSeed = 20240601;

constexpr LineWords kStartCalibration{2010, 1985, 2040, 1970};
constexpr LineWords kStartLevels{2016, 1979, 2047, 1966};

UnitSettings startSettings() {
    UnitSettings settings;
    settings.range = {500, 650, 400, 750};
    settings.errorDuration = {30, 45, 20, 60};
    settings.shortCircuit = {3500, 3600, 3400, 3800};
    settings.frequencyCode = 10;
    settings.intervalMinutes = 5;
    settings.controlDisabled = false;
    return settings;
}

}  // namespace

UnitModel::UnitModel()
    : m_settings(startSettings()),
      m_calibration(kStartCalibration),
      m_levels(kStartLevels),
      m_calibrationTime(kDefaultCalibrationTime),
      m_driftRandom(kDriftSeed) {}

// The block deadline is checked only when a byte arrives, and it runs from the command, not from
// the last block byte. A byte at or past the deadline discards the partial block and is itself
// taken as a command. advance() runs first so that a measurement asked for after a calibration
// fell due already sees the new levels.
Reaction UnitModel::receive(std::uint8_t byte, TimePoint now) {
    advance(now);
    if (m_inBlock && now >= m_blockDeadline) {
        qCDebug(lcSim) << "dropped a partial settings block of" << m_block.size() << "bytes";
        m_inBlock = false;
        m_block.clear();
    }
    return m_inBlock ? takeBlockByte(byte) : takeCommand(byte, now);
}

// Only the first `count` bytes are recorded, so the record shows what really left. The index stays
// valid because records are only ever appended.
void UnitModel::sent(const Outgoing& outgoing, qsizetype count, TimePoint at) {
    if (!outgoing.record) {
        return;
    }
    ExchangeRecord& record = m_records[*outgoing.record];
    const bool late = outgoing.delay > 0ms;
    (late ? record.late : record.inTime).append(outgoing.bytes.left(count));
    if (!late) {
        record.sentAt = at;
    }
    record.pulled = record.pulled || outgoing.pullAfterSending;
}

// Only the reception state goes. Settings, queued scripts, records and a running calibration
// outlive the cable.
void UnitModel::lineLost() {
    m_inBlock = false;
    m_block.clear();
    m_blockRecord.reset();
    m_pullInBlockAt.reset();
}

void UnitModel::advance(TimePoint now) {
    if (m_calibrationDone && *m_calibrationDone <= now) {
        // The calibration values are read when the time is up, so a setCalibration() made during
        // the wait still counts.
        m_levels = m_calibration;
        m_calibrationDone.reset();
    }
}

void UnitModel::scriptReply(std::uint8_t command, const QByteArray& reply) {
    m_scripts[command].push_back(reply);
}

Reaction UnitModel::takeBlockByte(std::uint8_t byte) {
    m_block.push_back(byte);
    // Counts block bytes without the command byte. It is checked before completion, so a pull on
    // the very last byte leaves the old settings in force.
    if (m_pullInBlockAt && m_block.size() == *m_pullInBlockAt) {
        return pullNow(m_blockRecord);
    }
    if (m_block.size() == kSettingsBlockSize) {
        const std::uint16_t keptInterval = m_settings.intervalMinutes;
        // Settings change only here, from a whole block; a partial one never alters them.
        m_settings = decodeSettingsBlock(m_block.data());
        if (m_faults.keepsOldInterval) {
            m_settings.intervalMinutes = keptInterval;
        }
        m_inBlock = false;
        m_block.clear();
    }
    return {};
}

// The command takes effect even when the unit is silent or the reply gets spoiled, as the state
// changes before replyFor() is asked.
Reaction UnitModel::takeCommand(std::uint8_t command, TimePoint now) {
    switch (command) {
        case CMD_WRITE_SETTINGS:
            m_inBlock = true;
            m_blockDeadline = now + kBlockTimeout;
            break;
        case CMD_CALIBRATE:
            // A repeated command starts the wait afresh.
            m_calibrationDone = now + m_calibrationTime;
            break;
        case CMD_MEASURE:
            if (m_drifting) {
                // Stepping before the reply is built means the frame reports the levels that
                // levels() then returns.
                drift();
            }
            break;
        default:
            break;
    }
    const Exchange exchange = replyFor(command);
    std::optional<std::size_t> record;
    if (exchange.recorded) {
        // The size before push_back() is the index the new entry will have.
        record = m_records.size();
        ExchangeRecord entry;
        entry.command = command;
        entry.fault = exchange.fault;
        entry.scripted = exchange.scripted;
        entry.at = now;
        m_records.push_back(entry);
    }
    if (command == CMD_WRITE_SETTINGS) {
        m_blockRecord = record;
        m_pullInBlockAt = exchange.pullInBlockAt;
        // Zero means the cable comes out on the command itself, before any block byte. An empty
        // optional never equals it.
        if (m_pullInBlockAt == std::size_t{0}) {
            return pullNow(record);
        }
    }
    // A pull without bytes must still reach the caller, or the cable would stay in.
    if (exchange.bytes.isEmpty() && !exchange.pullAfterSending) {
        return {};
    }
    Outgoing outgoing;
    outgoing.bytes = exchange.bytes;
    outgoing.delay = exchange.delay;
    outgoing.record = record;
    outgoing.pullAfterSending = exchange.pullAfterSending;
    Reaction reaction;
    reaction.send = outgoing;
    reaction.stopTaking = command == CMD_READ_SETTINGS && m_faults.stopsTakingAfterSettings;
    return reaction;
}

// The cable pulled by a random fault.
Reaction UnitModel::pullNow(std::optional<std::size_t> record) {
    if (record) {
        m_records[*record].pulled = true;
    }
    lineLost();
    Reaction reaction;
    reaction.pull = true;
    return reaction;
}

// The one place that decides what goes back for a command; misbehaviour of any kind belongs here.
UnitModel::Exchange UnitModel::replyFor(std::uint8_t command) {
    Exchange exchange;
    const auto script = m_scripts.find(command);
    // Scripts come before every fault, so even a silent unit sends them.
    if (script != m_scripts.end() && !script->second.empty()) {
        exchange.bytes = script->second.front();
        script->second.pop_front();
        exchange.recorded = true;
        exchange.scripted = true;
        return exchange;
    }
    // Set before the silent check so that unanswered exchanges are recorded too.
    exchange.recorded = replySize(command) > 0 || command == CMD_WRITE_SETTINGS;
    if (m_faults.silent) {
        return exchange;
    }
    exchange.bytes = normalReply(command);
    exchange.delay = command == CMD_HELLO ? m_faults.helloDelay : m_faults.replyDelay;
    // The limit only shortens: with 3, a 10-byte reply is cut to 3 bytes and a 1-byte reply stays
    // whole.
    if (command != CMD_HELLO && m_faults.replyLength &&
        *m_faults.replyLength < static_cast<std::size_t>(exchange.bytes.size())) {
        exchange.bytes.truncate(static_cast<qsizetype>(*m_faults.replyLength));
    }
    // Random faults come last and so work on a reply the fixed faults have already shaped.
    if (exchange.recorded) {
        m_faultInjector.inject(command, exchange);
    }
    return exchange;
}

QByteArray UnitModel::normalReply(std::uint8_t command) const {
    switch (command) {
        case CMD_HELLO:
            return QByteArray(1, static_cast<char>(m_faults.helloAnswer.value_or(HELLO_ACK)));
        case CMD_READ_SETTINGS:
            return toBytes(encodeSettingsReply({m_settings, m_faults.settingsStatus, m_calibration}));
        case CMD_MEASURE: {
            // A copy, so the faulty reading never gets into m_levels.
            LineWords reported = m_levels;
            if (m_faults.levelAboveLimit) {
                reported[0] = kAboveLimitLevel;
            }
            return toBytes(
                encodeMeasurementFrame(reported, m_faults.wrongChecksum ? kWrongChecksumError : 0));
        }
        case CMD_LEVEL:
            // Reports the highest line: the start levels 2016, 1979, 2047 and 1966 give 2047.
            return toBytes(encodeLevelReply(*std::max_element(m_levels.begin(), m_levels.end())));
        default:
            return {};
    }
}

// A step that would cross the edge outwards is mirrored: at 1501 a change of -3 would give 1498,
// so it becomes +3 and the level 1504. Levels set outside the band creep back the same way, since
// each outward step is turned round.
void UnitModel::drift() {
    std::uniform_int_distribution<int> step(-kDriftStep, kDriftStep);
    for (auto& level : m_levels) {
        int change = step(m_driftRandom);
        const int next = level + change;
        // Outside the band a step may only lead back towards it.
        if ((next < kDriftFloor && change < 0) || (next > kDriftCeiling && change > 0)) {
            change = -change;
        }
        level = static_cast<std::uint16_t>(level + change);
    }
}

}  // namespace zorvik::sim
