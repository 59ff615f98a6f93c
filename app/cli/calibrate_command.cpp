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
    if (!session.unit().startCalibration()) {
        printError(lostUnitText(session.port(), QStringLiteral("before the calibration could start")));
        return ExitCode::UnitNotFound;
    }
    // The unit gives no sign when it is done; all we can watch is that its port stays there.
    const std::chrono::milliseconds step = calibrationStep();
    ProgressBar progress(QStringLiteral("Calibrating"), kCalibrationSteps, stdoutIsTerminal());
    progress.show(0);
    int done = 0;
    while (done < kCalibrationSteps && sleepUnlessInterrupted(step) && session.unit().stillThere()) {
        progress.show(++done);
    }
    progress.finish();
    if (!session.unit().connected()) {
        printError(
            lostUnitText(session.port(), QStringLiteral("after %1 of %2 s of its calibration; calibrate "
                                                        "again once it is back")
                                             .arg(done)
                                             .arg(kCalibrationSteps)));
        return ExitCode::UnitNotFound;
    }
    session.unit().release();
    if (done < kCalibrationSteps) {
        printError(QStringLiteral("interrupted after %1 of %2 steps; the unit may still be calibrating")
                       .arg(done)
                       .arg(kCalibrationSteps));
        return ExitCode::Interrupted;
    }
    printLine(QStringLiteral("%1: calibration time over").arg(session.port()));
    return ExitCode::Ok;
}
