#include <QDateTime>
#include <QTimer>

#include "last_good.h"
#include "last_port.h"
#include "log_texts.h"
#include "peak_hold.h"
#include "tick_marks.h"
#include "trend_series.h"
#include "unit1.h"

using namespace zorvik;
using namespace std::chrono_literals;

void TForm1::Timer3Timer() {
    const std::initializer_list<QPushButton*> lockedDuringTest{Button5, Button8, Button7, Button2};
    if (!CheckBox1->isChecked()) {
        endTest();
        m_testTicks = 0;
        for (QPushButton* button : lockedDuringTest) {
            button->setEnabled(true);
        }
        // A unit that went away and did not come back can only be looked for again.
        if (m_lostPort) {
            m_lostPort.reset();
            Button1->setEnabled(true);
        }
        // Writing blanked fields would wipe the unit's settings; a write waits for its re-read.
        Button5->setEnabled(m_settingsLoaded && !m_pendingWrite);
        return;
    }
    if (m_testTicks == 0) {
        m_heldAtTestStart = m_heldByUnit;
        m_keepAwake.emplace();
    }
    const std::optional<UnitReturn> back = m_lostPort ? takeUnitBack() : std::nullopt;
    for (QPushButton* button : lockedDuringTest) {
        button->setEnabled(false);
    }
    // While the unit is away a tick measures nothing and says nothing: the loss was said once.
    const bool away = m_lostPort.has_value();
    const Measurement measurement = away ? Measurement::whileAway() : m_unit.measure();
    const LineValues values = away ? LastGood : judgeMeasurement(measurement);
    showMeasurement(values, tickFor(measurement));
    ++m_testTicks;
    recordTick(recordedTick(measurement), back ? &*back : nullptr);
    ++SampleCounter;
    LastGood = values;
}

void TForm1::endTest() {
    endRecording();
    m_keepAwake.reset();
}

std::optional<UnitReturn> TForm1::takeUnitBack() {
    const Reconnection found = m_unit.reconnect(*m_lostPort, candidatePorts());
    if (!found.back()) {
        return std::nullopt;
    }
    m_lostPort.reset();
    rememberAnsweredPort(*found.port);
    log(log_texts::kConnectionRestored.arg(*found.port));
    const SettingsReply& held = found.reading->reply;
    UnitReturn back = unitReturn(*found.port, held, m_heldAtTestStart);
    if (back.settingsBefore) {
        log(log_texts::kUnitSettingsChanged);
    }
    showSettings(held, SettingsRead::Again);
    return back;
}

// What the tick shows: the levels of a frame that passed its checks, the last good ones where it did
// not (every line of a failed tick, a line over the limit). Faults the operator must know of are logged;
// a port gone away is said once, and from the next tick on the unit is looked for instead of measured.
TForm1::LineValues TForm1::judgeMeasurement(const Measurement& measurement) {
    switch (measurement.outcome) {
        case Measurement::Outcome::ReceiveError:
            log(log_texts::kReceiveError);
            break;
        case Measurement::Outcome::PortLost:
            log(log_texts::kReceiveError);
            m_lostPort = m_unit.lostPort();
            log(log_texts::kConnectionLost.arg(*m_lostPort));
            break;
        case Measurement::Outcome::ChecksumError:
            log(log_texts::kMeasurementChecksumError + QString::number(measurement.computedChecksum) +
                QLatin1Char(':') + QString::number(measurement.receivedChecksum));
            break;
        case Measurement::Outcome::Measured:
            break;
    }
    return lastGoodAfter(LastGood, tickFor(measurement));
}

// What the recording keeps of the tick: what the unit reported, whatever the window shows.
RecordedTick TForm1::recordedTick(const Measurement& measurement) const {
    RecordedTick tick = tickFor(measurement);
    tick.timeMs = QDateTime::currentMSecsSinceEpoch();
    tick.sample = m_testTicks;
    for (int line = 0; line < kLineCount; ++line) {
        tick.calibration[line] = static_cast<std::uint16_t>(m_lines[line].calibration->value());
    }
    return tick;
}

void TForm1::showMeasurement(const LineValues& values, const RecordedTick& tick) {
    for (int line = 0; line < kLineCount; ++line) {
        m_lines[line].measurement->setValue(values[line]);
    }
    // Chart values go through single precision, as the charts store them.
    for (int line = 0; line < kLineCount; ++line) {
        m_lines[line].measured->Add(static_cast<float>(values[line]), SampleCounter, tickMarkFor(tick, line));
    }
    for (int line = 0; line < kLineCount; ++line) {
        m_lines[line].calibrationSeries->Add(static_cast<float>(m_lines[line].calibration->value()),
                                             SampleCounter);
    }
}

void TForm1::clearChart(int line) {
    m_lines[line].measured->Clear();
    m_lines[line].calibrationSeries->Clear();
}

void TForm1::Button9Click() {
    clearChart(0);
}

void TForm1::Button10Click() {
    clearChart(1);
}

void TForm1::Button11Click() {
    clearChart(2);
}

void TForm1::Button12Click() {
    clearChart(3);
}

void TForm1::Button6Click() {
    PeakLevel = 0;
    const bool switchingOn = SpinEdit14->isHidden();
    SpinEdit14->setVisible(switchingOn);
    if (switchingOn) {
        Timer2->start();
    } else {
        Timer2->stop();
    }
}

void TForm1::Timer2Timer() {
    if (const std::optional<std::uint16_t> level = m_unit.pollLevel()) {
        PeakLevel = nextPeak(PeakLevel, *level);
    }
    SpinEdit14->setValue(static_cast<int>(PeakLevel));
}
