#include "measure_command.h"

#include <QDateTime>
#include <QDir>
#include <array>
#include <memory>
#include <optional>

#include "console.h"
#include "interrupt.h"
#include "keep_awake.h"
#include "messages.h"
#include "recording_format.h"
#include "terminal.h"
#include "test_recorder.h"
#include "unit_session.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

constexpr int kColumnWidth = 8;

using Levels = std::array<std::optional<int>, kLineCount>;

enum class SampleOutcome { Good, Faulty };

QString joinRow(const QStringList& cells, bool csv) {
    if (csv) {
        return cells.join(QLatin1Char(','));
    }
    QString text;
    for (const QString& cell : cells) {
        text += cell.rightJustified(kColumnWidth);
    }
    return text;
}

QString header(bool csv) {
    QStringList cells{QStringLiteral("sample")};
    for (int line = 1; line <= kLineCount; ++line) {
        cells.append(csv ? QStringLiteral("line%1").arg(line) : QStringLiteral("line %1").arg(line));
    }
    return joinRow(cells, csv);
}

// A level that failed its check is an empty CSV field, or "-" in the table.
QString row(int sample, const Levels& levels, bool csv) {
    QStringList cells{QString::number(sample)};
    for (const std::optional<int>& level : levels) {
        cells.append(level ? QString::number(*level) : csv ? QString() : QStringLiteral("-"));
    }
    return joinRow(cells, csv);
}

// Prints one measurement: a row for a frame that passed its checks, with only its plausible levels; a
// line on stderr for everything that failed.
SampleOutcome printSample(const Measurement& measurement, int sample, bool csv) {
    const QString prefix = QStringLiteral("sample %1: ").arg(sample);
    switch (measurement.outcome) {
        case Measurement::Outcome::ReceiveError:
        case Measurement::Outcome::PortLost:
            printError(prefix + QStringLiteral("measurement frame of %1, not %2")
                                    .arg(byteCountText(measurement.bytesRead))
                                    .arg(measurement.bytesExpected));
            return SampleOutcome::Faulty;
        case Measurement::Outcome::ChecksumError:
            printError(prefix + QStringLiteral("checksum mismatch, computed %1, received %2")
                                    .arg(measurement.computedChecksum)
                                    .arg(measurement.receivedChecksum));
            return SampleOutcome::Faulty;
        case Measurement::Outcome::Measured:
            break;
    }
    Levels levels;
    for (int line = 0; line < kLineCount; ++line) {
        if (measurement.overLimit[line]) {
            printError(prefix + QStringLiteral("line %1 level %2 is above %3")
                                    .arg(line + 1)
                                    .arg(measurement.levels[line])
                                    .arg(measurement.levelLimit));
        } else {
            levels[line] = measurement.levels[line];
        }
    }
    printLine(row(sample, levels, csv));
    return measurement.anyOverLimit() ? SampleOutcome::Faulty : SampleOutcome::Good;
}

// With --record, every sample also goes to a recording: what the unit reported, with the settings read
// first for its facts.
class SampleRecorder {
public:
    // The file is made at once: a name that cannot be used ends the run before anything is sent.
    explicit SampleRecorder(const QString& path) {
        if (!path.isEmpty()) {
            m_recorder = std::make_unique<TestRecorder>(path);
            m_created = m_recorder->create();
        }
    }

    const FileError& creationError() const { return m_created; }

    void readFacts(UnitSession& session) {
        if (!m_recorder) {
            return;
        }
        const SettingsReading reading = session.unit().readSettings();
        if (reading.accepted()) {
            m_heldAtStart = reading.reply;
            m_calibration = reading.reply.calibration;
        }
        m_recorder->setFacts(factsOfTest(session.port(), m_heldAtStart));
    }

    // The unit back on `port` holding `held`: what the next row's note says, and the calibration from then
    // on.
    UnitReturn unitBack(const QString& port, const SettingsReply& held) {
        m_calibration = held.calibration;
        return unitReturn(port, held, m_heldAtStart);
    }

    // False when the recording missed a row or lost the rows before it (said on stderr).
    bool add(const Measurement& measurement, int sample, const UnitReturn* back) {
        if (!m_recorder) {
            return true;
        }
        RecordedTick tick = tickFor(measurement);
        tick.timeMs = QDateTime::currentMSecsSinceEpoch();
        tick.sample = sample;
        tick.calibration = m_calibration;
        const RecordingWrite written = m_recorder->append(tick, back);
        if (written.outcome == RecordingWrite::Outcome::InNewFile) {
            printError(QStringLiteral("%1; the samples from here on go to a new %2")
                           .arg(written.error.text(), QDir::toNativeSeparators(m_recorder->filePath())));
        } else if (written.error) {
            printError(QStringLiteral("cannot record the samples: %1").arg(written.error.text()));
        }
        return written.outcome == RecordingWrite::Outcome::Written;
    }

private:
    std::unique_ptr<TestRecorder> m_recorder;
    FileError m_created;
    // Read only for a recording, whose facts they are.
    std::optional<SettingsReply> m_heldAtStart;
    LineWords m_calibration{};
};

// With --reconnect a unit whose port went away is looked for at every sample until it answers again.
class LostUnit {
public:
    explicit LostUnit(bool waitForIt) : m_waitForIt(waitForIt) {}

    bool away() const { return !m_port.isEmpty(); }

    // The port went away during `sample`: false when the run ends here.
    bool lost(const QString& port) {
        if (!m_waitForIt) {
            printError(lostUnitText(port));
            return false;
        }
        printError(lostUnitText(port) + QStringLiteral("; waiting for it to come back"));
        m_port = port;
        return true;
    }

    // Looks for the unit; once it is back, says so and gives what the next row records of it.
    std::optional<UnitReturn> lookFor(UnitSession& session, SampleRecorder& recorder) {
        const Reconnection found = session.reconnect(m_port);
        if (!found.back()) {
            return std::nullopt;
        }
        m_port.clear();
        printError(QStringLiteral("the unit is back on %1").arg(*found.port));
        UnitReturn back = recorder.unitBack(*found.port, found.reading->reply);
        if (back.settingsBefore) {
            printError(QStringLiteral("the unit came back holding other settings than before the test"));
        }
        return back;
    }

private:
    bool m_waitForIt = false;
    QString m_port;
};

}  // namespace

ExitCode runMeasure(const CliOptions& options) {
    SampleRecorder recorder(options.record);
    if (const FileError& error = recorder.creationError()) {
        printError(QStringLiteral("--record: %1").arg(error.text()));
        return ExitCode::Usage;
    }
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    catchInterrupts(OnInterrupt::StartNewLine);
    const QuickEditOff quickEditOff;
    const KeepAwake awake;
    recorder.readFacts(session);
    printLine(header(options.csv));
    bool faulty = false;
    bool recorded = true;
    LostUnit lostUnit(options.reconnect);
    for (int sample = 1; !interrupted() && !outputFailed() && (options.count == 0 || sample <= options.count);
         ++sample) {
        const auto started = std::chrono::steady_clock::now();
        const std::optional<UnitReturn> back =
            lostUnit.away() ? lostUnit.lookFor(session, recorder) : std::nullopt;
        const bool away = lostUnit.away();
        const Measurement measurement = away ? Measurement::whileAway() : session.unit().measure();
        if (!away && measurement.outcome == Measurement::Outcome::PortLost &&
            !lostUnit.lost(session.unit().lostPort())) {
            return ExitCode::UnitNotFound;
        }
        // Samples without the unit are in the recording only; the loss was said once.
        if (measurement.outcome == Measurement::Outcome::PortLost) {
            faulty = true;
        } else {
            faulty = printSample(measurement, sample, options.csv) == SampleOutcome::Faulty || faulty;
        }
        recorded = recorder.add(measurement, sample, back ? &*back : nullptr) && recorded;
        if (sample == options.count) {
            break;
        }
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        sleepUnlessInterrupted(options.interval - spent);
    }
    session.unit().release();
    if (interrupted()) {
        return ExitCode::Interrupted;
    }
    if (lostUnit.away()) {
        return ExitCode::UnitNotFound;
    }
    if (faulty) {
        return ExitCode::BadReply;
    }
    return recorded ? ExitCode::Ok : ExitCode::OutputFailed;
}
