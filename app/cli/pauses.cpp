#include "pauses.h"

#include <QtGlobal>

namespace {

std::chrono::milliseconds fromEnvironment(const char* name, std::chrono::milliseconds fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? std::chrono::milliseconds(value) : fallback;
}

}  // namespace

std::chrono::milliseconds writePause() {
    return fromEnvironment("ZORVIK_CLI_WRITE_PAUSE_MS", zorvik::kStoreTime);
}

std::chrono::milliseconds calibrationStep() {
    return fromEnvironment("ZORVIK_CLI_CALIBRATION_STEP_MS", zorvik::kCalibrationStep);
}
