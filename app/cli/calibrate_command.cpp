/*
 * Runs the calibration on the unit that the session finds and turns its outcome into an exit code.
 * The callback handed to calibrate() does double duty: it moves the progress bar and tells whether
 * an interrupt has come in. The Done and Stopped paths release the unit, while NotStarted and
 * PortLost return without that call.
 */
#include "calibrate_command.h"

#include "console.h"
#include "interrupt.h"
#include "messages.h"
#include "progress_bar.h"
#include "terminal.h"
#include "unit_session.h"

using namespace zorvik;

ExitCode runCalibrate(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    catchInterrupts();
    const QuickEditOff quickEditOff;
    const int steps = session.unit().waits().calibrationSteps;
    ProgressBar progress(QStringLiteral("Calibrating"), steps, stdoutIsTerminal());
    const Calibration calibration = session.unit().calibrate([&](int stepsDone) {
        progress.show(stepsDone);
        // False once an interrupt was caught; this is how a request to stop reaches the running
        // calibration.
        return !interrupted();
    });
    // Done ahead of the switch, so that the bar is completed before any of the messages below;
    // NotStarted skips it.
    if (calibration.outcome != Calibration::Outcome::NotStarted) {
        progress.finish();
    }
    switch (calibration.outcome) {
        case Calibration::Outcome::NotStarted:
            printError(lostUnitText(session.port(), QStringLiteral("before the calibration could start")));
            return ExitCode::UnitNotFound;
        case Calibration::Outcome::PortLost:
            printError(lostUnitText(session.port(),
                                    QStringLiteral("after %1 of %2 s of its calibration; calibrate again once "
                                                   "it is back")
                                        .arg(calibration.stepsDone)
                                        .arg(steps)));
            return ExitCode::UnitNotFound;
        case Calibration::Outcome::Stopped:
            session.unit().release();
            printError(QStringLiteral("interrupted after %1 of %2 steps; the unit may still be calibrating")
                           .arg(calibration.stepsDone)
                           .arg(steps));
            return ExitCode::Interrupted;
        case Calibration::Outcome::Done:
            break;
    }
    session.unit().release();
    printLine(QStringLiteral("%1: calibration time over").arg(session.port()));
    return ExitCode::Ok;
}
