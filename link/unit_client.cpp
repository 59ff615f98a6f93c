#include "unit_client.h"

#include <algorithm>

namespace zorvik {

bool Measurement::anyOverLimit() const {
    return std::any_of(overLimit.begin(), overLimit.end(), [](bool over) { return over; });
}

WriteCheck checkWrite(const UnitSettings& written, const std::optional<UnitSettings>& heldAfter) {
    WriteCheck check;
    if (!heldAfter) {
        return check;
    }
    check.differences = compareSettings(written, *heldAfter);
    check.verdict = check.differences.empty() ? WriteCheck::Verdict::Kept : WriteCheck::Verdict::NotKept;
    return check;
}

UnitClient::UnitClient(Sleeper sleep, TransportFactory transports)
    : m_sleep(std::move(sleep)), m_link(std::move(transports)) {}

ScanResult UnitClient::find(const QStringList& candidates, const Discovery::AttemptSeen& seen) {
    m_link.close();
    return Discovery(m_link, m_sleep).scan(candidates, seen);
}

bool UnitClient::sendCommand(std::uint8_t command) {
    m_link.SendCommand(command);
    return m_link.BytesWritten == 1;
}

SettingsReading UnitClient::readSettings() {
    const bool wasOpen = m_link.isOpen();
    m_sleep(kCommandSettle);
    sendCommand(CMD_READ_SETTINGS);
    m_sleep(kCommandSettle);
    SettingsReading reading;
    reading.bytesRead = m_link.ReadReply(kSettingsReplySize);
    reading.check = checkSettingsReply(m_link.IoBuffer.data(), reading.bytesRead);
    if (reading.check != SettingsReplyCheck::Short) {
        reading.reply = decodeSettingsReply(m_link.IoBuffer.data());
    }
    reading.portLost = wasOpen && !m_link.isOpen();
    return reading;
}

SettingsWrite UnitClient::writeSettings(const UnitSettings& settings) {
    SettingsWrite write;
    write.commandSent = sendCommand(CMD_WRITE_SETTINGS);
    encodeSettingsBlock(settings, m_link.IoBuffer.data());
    write.blockSent = m_link.WriteBuffer(kSettingsBlockSize) == kSettingsBlockSize;
    m_sleep(kCommandSettle);
    sendCommand(CMD_RELEASE);
    m_link.close();
    return write;
}

bool UnitClient::startCalibration() {
    return sendCommand(CMD_CALIBRATE);
}

Measurement UnitClient::measure() {
    const bool wasOpen = m_link.isOpen();
    sendCommand(CMD_MEASURE);
    Measurement measurement;
    measurement.bytesRead = m_link.ReadReply(kMeasurementFrameSize);
    measurement.portLost = wasOpen && !m_link.isOpen();
    // Whatever else the buffer holds is left from earlier exchanges, not a measurement.
    if (measurement.bytesRead != kMeasurementFrameSize) {
        return measurement;
    }
    const MeasurementFrame frame = decodeMeasurementFrame(m_link.IoBuffer.data());
    if (!frame.checksumMatches()) {
        measurement.outcome = Measurement::Outcome::ChecksumError;
        measurement.computedChecksum = frame.computedChecksum;
        measurement.receivedChecksum = frame.checksum;
        return measurement;
    }
    measurement.outcome = Measurement::Outcome::Measured;
    measurement.levels = frame.level;
    for (int line = 0; line < kLineCount; ++line) {
        measurement.overLimit[line] = frame.level[line] > kMaxPlausibleLevel;
    }
    return measurement;
}

bool UnitClient::finishMeasurement() {
    m_sleep(kMeasureDoneDelay);
    return sendCommand(CMD_MEASURE_DONE);
}

std::optional<std::uint16_t> UnitClient::pollLevel() {
    sendCommand(CMD_LEVEL);
    // A short reply is no reading: the buffer holds bytes of some earlier exchange.
    if (m_link.ReadReply(kLevelReplySize) != kLevelReplySize) {
        return std::nullopt;
    }
    return decodeLevelReply(m_link.IoBuffer.data());
}

bool UnitClient::release() {
    return sendCommand(CMD_RELEASE);
}

bool UnitClient::stillThere() {
    return m_link.stillThere();
}

}  // namespace zorvik
