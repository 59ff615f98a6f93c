#include "measure_command.h"

#include <array>
#include <optional>

#include "console.h"
#include "discovery.h"
#include "interrupt.h"
#include "messages.h"
#include "unit_session.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

constexpr int kColumnWidth = 8;

using Levels = std::array<std::optional<int>, kLineCount>;

enum class SampleOutcome { Good, Faulty, Lost };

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

// One measurement exchange as the window makes it. Only a whole frame with a matching checksum is
// printed, and only its plausible levels.
SampleOutcome takeSample(SerialLink& link, int sample, bool csv) {
    link.SendCommand(CMD_MEASURE);
    const std::uint32_t got = link.ReadReply(kMeasurementFrameSize);
    if (!link.isOpen()) {
        return SampleOutcome::Lost;
    }
    const QString prefix = QStringLiteral("sample %1: ").arg(sample);
    SampleOutcome outcome = SampleOutcome::Good;
    if (got != kMeasurementFrameSize) {
        printError(prefix + QStringLiteral("measurement frame of %1, not %2")
                                .arg(byteCountText(got))
                                .arg(kMeasurementFrameSize));
        outcome = SampleOutcome::Faulty;
    } else if (const MeasurementFrame frame = decodeMeasurementFrame(link.IoBuffer.data());
               !frame.checksumMatches()) {
        printError(prefix + QStringLiteral("checksum mismatch, computed %1, received %2")
                                .arg(frame.computedChecksum)
                                .arg(frame.checksum));
        outcome = SampleOutcome::Faulty;
    } else {
        Levels levels;
        for (int line = 0; line < kLineCount; ++line) {
            if (frame.level[line] > kMaxPlausibleLevel) {
                printError(prefix + QStringLiteral("line %1 level %2 is above %3")
                                        .arg(line + 1)
                                        .arg(frame.level[line])
                                        .arg(kMaxPlausibleLevel));
                outcome = SampleOutcome::Faulty;
            } else {
                levels[line] = frame.level[line];
            }
        }
        printLine(row(sample, levels, csv));
    }
    threadSleep(kMeasureDoneDelay);
    link.SendCommand(CMD_MEASURE_DONE);
    return outcome;
}

}  // namespace

ExitCode runMeasure(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    catchInterrupts(OnInterrupt::StartNewLine);
    printLine(header(options.csv));
    bool faulty = false;
    for (int sample = 1; !interrupted() && !outputFailed() && (options.count == 0 || sample <= options.count);
         ++sample) {
        const auto started = std::chrono::steady_clock::now();
        const SampleOutcome outcome = takeSample(session.link(), sample, options.csv);
        if (outcome == SampleOutcome::Lost) {
            printError(lostUnitText(session.port()));
            return ExitCode::UnitNotFound;
        }
        faulty = faulty || outcome == SampleOutcome::Faulty;
        if (sample == options.count) {
            break;
        }
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        sleepUnlessInterrupted(options.interval - spent);
    }
    session.release();
    if (interrupted()) {
        return ExitCode::Interrupted;
    }
    return faulty ? ExitCode::BadReply : ExitCode::Ok;
}
