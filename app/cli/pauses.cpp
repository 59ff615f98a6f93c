/*
 * Starts from the built-in waits and lets two environment variables replace them independently.
 */
#include "pauses.h"

#include <QtGlobal>

namespace {

std::chrono::milliseconds fromEnvironment(const char* name, std::chrono::milliseconds fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, non-numeric or negative text keeps the fallback; 0 is accepted and gives no wait.
    return ok && value >= 0 ? std::chrono::milliseconds(value) : fallback;
}

}  // namespace

zorvik::UnitWaits unitWaits() {
    zorvik::UnitWaits waits;
    waits.storeTime = fromEnvironment("ZORVIK_CLI_WRITE_PAUSE_MS", waits.storeTime);
    waits.calibrationStep = fromEnvironment("ZORVIK_CLI_CALIBRATION_STEP_MS", waits.calibrationStep);
    return waits;
}
