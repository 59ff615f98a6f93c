#include "calibrate_command.h"

#include "console.h"
#include "interrupt.h"
#include "messages.h"
#include "pauses.h"
#include "progress_bar.h"
#include "unit_session.h"

using namespace zorvik;

ExitCode runCalibrate(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    catchInterrupts();
    session.link().SendCommand(CMD_CALIBRATE);
    if (session.link().BytesWritten != 1) {
        printError(lostUnitText(session.port()));
        return ExitCode::UnitNotFound;
    }
    // The unit gives no sign when it is done; the window waits this long too.
    const std::chrono::milliseconds step = calibrationStep();
    ProgressBar progress(QStringLiteral("Calibrating"), kCalibrationSteps, stdoutIsTerminal());
    progress.show(0);
    int done = 0;
    while (done < kCalibrationSteps && sleepUnlessInterrupted(step)) {
        progress.show(++done);
    }
    progress.finish();
    session.release();
    if (done < kCalibrationSteps) {
        printError(QStringLiteral("interrupted after %1 of %2 steps; the unit may still be calibrating")
                       .arg(done)
                       .arg(kCalibrationSteps));
        return ExitCode::Interrupted;
    }
    printLine(QStringLiteral("%1: calibration time over").arg(session.port()));
    return ExitCode::Ok;
}
