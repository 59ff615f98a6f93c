#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "fault_injector.h"
#include "protocol.h"
#include "unit_model.h"

namespace zorvik::sim {

struct ReceivedByte {
    std::chrono::steady_clock::time_point at;
    std::uint8_t value;
};

// A simulated unit behind the master side of a pseudo-terminal: the configurator opens the slave side
// (portName()) like any tty. A UnitModel decides what the unit does; this answers for it in its own
// thread, sends each reply when it is due and records every byte it receives.
class UnitSimulator {
public:
    UnitSimulator();
    ~UnitSimulator();
    UnitSimulator(const UnitSimulator&) = delete;
    UnitSimulator& operator=(const UnitSimulator&) = delete;

    // Opens the pseudo-terminal and starts answering. False (with the reason in errorString()) when no
    // pseudo-terminal could be had.
    bool start();
    void stop();
    QString portName() const;
    QString errorString() const;

    void setFaults(const Faults& faults);
    Faults faults() const;

    UnitSettings settings() const;
    void setSettings(const UnitSettings& settings);
    LineWords calibration() const;
    void setCalibration(const LineWords& calibration);
    // The current levels. Unless drifting is switched off they wander slowly around where they are.
    LineWords levels() const;
    void setLevels(const LineWords& levels);
    void setDrifting(bool drifting);
    // How long a calibration takes before the calibration values become the current levels.
    void setCalibrationTime(std::chrono::milliseconds duration);

    // The next time `command` arrives, answer exactly `reply` instead of the normal answer (queued per
    // command, one entry used per arrival). Faults do not apply to scripted replies.
    void scriptReply(std::uint8_t command, const QByteArray& reply);

    std::vector<ReceivedByte> received() const;
    QByteArray receivedBytes() const;
    void clearReceived();
    // Waits until at least `count` bytes have been received in all; true if they were.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;

    // From now on every exchange may get one fault drawn at random from the kinds that fit it, with
    // `random.probability`; scripted replies never do. Returns the seed in use, which makes the same
    // commands meet the same faults again.
    std::uint64_t setRandomFaults(const RandomFaults& random);
    RandomFaults randomFaults() const;
    std::uint64_t randomFaultSeed() const;

    // Every exchange so far, from the `first`.
    std::vector<ExchangeRecord> exchanges(std::size_t first = 0) const;
    std::size_t exchangeCount() const;

    // Waits until nothing is left to send, a pulled cable is back, and the line has been quiet for a
    // moment (so bytes the configurator wrote have been taken); true if that happened within `timeout`.
    bool waitIdle(std::chrono::milliseconds timeout) const;

    // The cable pulled: the pseudo-terminal goes away, in the middle of whatever was being sent.
    void unplug();
    // The cable back in: a new pseudo-terminal, usually under a new name (portName()).
    bool replug();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zorvik::sim
