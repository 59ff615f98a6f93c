/*
 * Runs the exchanges with the unit over one serial link and hands each outcome back as a value.
 * find() leaves the link open on the port that answered, and the exchanges after it use that port;
 * writeSettings() closes it, so verifyWrite() has to greet the unit again. Replies land in the
 * link's IoBuffer, which is reused and may still hold older bytes, so the length of a reply is
 * judged before its contents are decoded. A port that goes away in a settings read or a
 * measurement shows as a link that was open before and is closed after.
 */
#include "unit_client.h"

#include <algorithm>

#include "discovery.h"
#include "serial_link.h"

namespace zorvik {

bool Measurement::anyOverLimit() const {
    return std::any_of(overLimit.begin(), overLimit.end(), [](bool over) { return over; });
}

Measurement Measurement::whileAway() {
    Measurement away;
    away.outcome = Outcome::PortLost;
    return away;
}

// The port is compared before the settings, so values read from a unit on another port never count
// for or against the write. With no settings to compare, the verdict stays at its default, Unread.
WriteCheck checkWrite(const PendingWrite& pending, const std::optional<QString>& answeredOn,
                      const std::optional<UnitSettings>& heldAfter) {
    WriteCheck check;
    if (answeredOn && *answeredOn != pending.port) {
        check.verdict = WriteCheck::Verdict::OtherUnit;
        check.otherPort = *answeredOn;
        return check;
    }
    if (!heldAfter) {
        return check;
    }
    check.differences = compareSettings(pending.written, *heldAfter);
    check.verdict = check.differences.empty() ? WriteCheck::Verdict::Kept : WriteCheck::Verdict::NotKept;
    return check;
}

UnitClient::UnitClient(Sleeper sleep, TransportFactory transports, UnitWaits waits)
    : m_sleep(std::move(sleep)),
      m_waits(waits),
      m_link(std::make_unique<SerialLink>(std::move(transports))) {}

// Defined here because the header only declares SerialLink, and the unique_ptr needs the complete
// type to delete it.
UnitClient::~UnitClient() = default;

ScanResult UnitClient::find(const QStringList& candidates, const AttemptSeen& seen) {
    m_link->close();
    return Discovery(*m_link, m_sleep).scan(candidates, seen);
}

bool UnitClient::connected() const {
    return m_link->isOpen();
}

QString UnitClient::port() const {
    return m_link->portName();
}

QString UnitClient::lostPort() const {
    return m_link->vanishedPort();
}

void UnitClient::close() {
    m_link->close();
}

Reconnection UnitClient::reconnect(const QString& lost, const QStringList& candidates) {
    QStringList ports{lost};
    for (const QString& candidate : candidates) {
        // Keeps a port from being greeted twice: lost B with candidates A, B, C gives the order B,
        // A, C.
        if (!ports.contains(candidate)) {
            ports.append(candidate);
        }
    }
    Reconnection reconnection;
    const ScanResult scan = find(ports);
    if (!scan.found) {
        return reconnection;
    }
    reconnection.reading = readSettings();
    // The reading stays in the result although `port` is left empty, so the caller can tell a
    // refused read from no answer at all. readSettings() has already sent the release, so only the
    // port is left to close.
    if (!reconnection.reading->accepted()) {
        close();
        return reconnection;
    }
    reconnection.port = scan.found;
    return reconnection;
}

bool UnitClient::sendCommand(std::uint8_t command) {
    m_link->SendCommand(command);
    return m_link->BytesWritten == 1;
}

SettingsReading UnitClient::readSettings() {
    // Remembered so that only a port lost during this exchange becomes PortLost, not one that was
    // closed beforehand.
    const bool wasOpen = m_link->isOpen();
    m_sleep(kCommandSettle);
    sendCommand(CMD_READ_SETTINGS);
    m_sleep(kCommandSettle);
    SettingsReading reading;
    reading.bytesRead = m_link->ReadReply(kSettingsReplySize);
    switch (checkSettingsReply(m_link->IoBuffer.data(), reading.bytesRead)) {
        case SettingsReplyCheck::Accepted:
            reading.outcome = SettingsReading::Outcome::Accepted;
            break;
        case SettingsReplyCheck::BadStatus:
            reading.outcome = SettingsReading::Outcome::BadStatus;
            break;
        case SettingsReplyCheck::Short:
            reading.outcome = SettingsReading::Outcome::Short;
            break;
    }
    // A short reply is left undecoded: the rest of the buffer would not belong to it.
    if (reading.outcome != SettingsReading::Outcome::Short) {
        reading.reply = decodeSettingsReply(m_link->IoBuffer.data());
    }
    // Checked last so that it overrides the judgement of the bytes: even a whole, accepted reply
    // counts as PortLost when the link closed during the exchange.
    if (wasOpen && !m_link->isOpen()) {
        reading.outcome = SettingsReading::Outcome::PortLost;
    }
    if (!reading.accepted()) {
        release();
    }
    return reading;
}

PendingWrite UnitClient::writeSettings(const UnitSettings& settings) {
    PendingWrite pending;
    pending.written = settings;
    // Taken before the link is closed below; verifyWrite() greets exactly this port.
    pending.port = m_link->portName();
    pending.storeTime = m_waits.storeTime;
    const bool commandSent = sendCommand(CMD_WRITE_SETTINGS);
    encodeSettingsBlock(settings, m_link->IoBuffer.data());
    // WriteBuffer() stands first in the condition, so the block goes out whatever became of the
    // command byte; sentWhole needs both to have succeeded.
    pending.sentWhole = m_link->WriteBuffer(kSettingsBlockSize) == kSettingsBlockSize && commandSent;
    m_sleep(kCommandSettle);
    sendCommand(CMD_RELEASE);
    m_link->close();
    return pending;
}

WriteVerification UnitClient::verifyWrite(const PendingWrite& pending) {
    WriteVerification verification;
    verification.scan = find({pending.port});
    std::optional<UnitSettings> heldAfter;
    if (verification.scan.found) {
        verification.reading = readSettings();
        if (verification.reading->accepted()) {
            // Needed only for an accepted read, since readSettings() releases the unit itself
            // after any other outcome.
            release();
            heldAfter = verification.reading->reply.settings;
        }
    }
    verification.check = checkWrite(pending, verification.scan.found, heldAfter);
    return verification;
}

Calibration UnitClient::calibrate(const CalibrationProgress& progress) {
    Calibration calibration;
    if (!sendCommand(CMD_CALIBRATE)) {
        return calibration;
    }
    // Once the last step has passed there is no wait left to stop.
    const auto stopped = [&] {
        // `progress` is called first, so the caller also hears of the last step, but its answer no
        // longer counts then: with 3 steps, false at 2 gives Stopped, false at 3 still gives Done.
        // Without a callback nothing stops the wait.
        return progress && !progress(calibration.stepsDone) &&
               calibration.stepsDone < m_waits.calibrationSteps;
    };
    // Preset for the early returns below; PortLost and Done replace it where they apply.
    calibration.outcome = Calibration::Outcome::Stopped;
    if (stopped()) {
        return calibration;
    }
    // The unit gives no sign when it is done; all there is to watch is that its port stays there.
    while (calibration.stepsDone < m_waits.calibrationSteps) {
        m_sleep(m_waits.calibrationStep);
        if (!m_link->stillThere()) {
            calibration.outcome = Calibration::Outcome::PortLost;
            return calibration;
        }
        // Counted only after the port was seen to be there, so stepsDone leaves out the step in
        // which it went away.
        ++calibration.stepsDone;
        if (stopped()) {
            return calibration;
        }
    }
    calibration.outcome = Calibration::Outcome::Done;
    return calibration;
}

Measurement UnitClient::measure() {
    Measurement measurement = takeFrame();
    // A short frame or a wrong checksum is acknowledged as well; only a lost port skips the pause
    // and the command.
    if (measurement.outcome != Measurement::Outcome::PortLost) {
        m_sleep(kMeasureDoneDelay);
        sendCommand(CMD_MEASURE_DONE);
    }
    return measurement;
}

Measurement UnitClient::takeFrame() {
    Measurement measurement;
    if (!m_link->vanishedPort().isEmpty()) {
        measurement.outcome = Measurement::Outcome::PortLost;
        return measurement;
    }
    const bool wasOpen = m_link->isOpen();
    sendCommand(CMD_MEASURE);
    measurement.bytesRead = m_link->ReadReply(kMeasurementFrameSize);
    if (wasOpen && !m_link->isOpen()) {
        measurement.outcome = Measurement::Outcome::PortLost;
        return measurement;
    }
    // Whatever else the buffer holds is left from earlier exchanges, not a measurement.
    if (measurement.bytesRead != kMeasurementFrameSize) {
        return measurement;
    }
    const MeasurementFrame frame = decodeMeasurementFrame(m_link->IoBuffer.data());
    if (!frame.checksumMatches()) {
        measurement.outcome = Measurement::Outcome::ChecksumError;
        measurement.computedChecksum = frame.computedChecksum;
        measurement.receivedChecksum = frame.checksum;
        return measurement;
    }
    measurement.outcome = Measurement::Outcome::Measured;
    measurement.levels = frame.level;
    for (int line = 0; line < kLineCount; ++line) {
        // The limit itself still passes: only a level at least one above it is marked. The level
        // is kept in `levels` either way.
        measurement.overLimit[line] = frame.level[line] > measurement.levelLimit;
    }
    return measurement;
}

// A lost port gives nothing here too, just like a short reply; lostPort() tells the two apart.
std::optional<std::uint16_t> UnitClient::pollLevel() {
    sendCommand(CMD_LEVEL);
    // A short reply is no reading: the buffer holds bytes of some earlier exchange.
    if (m_link->ReadReply(kLevelReplySize) != kLevelReplySize) {
        return std::nullopt;
    }
    return decodeLevelReply(m_link->IoBuffer.data());
}

bool UnitClient::release() {
    return sendCommand(CMD_RELEASE);
}

}  // namespace zorvik
