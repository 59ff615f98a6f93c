#pragma once

#include <chrono>

// The long waits the unit asks for. Tests shorten them through the environment (ZORVIK_CLI_WRITE_PAUSE_MS,
// ZORVIK_CLI_CALIBRATION_STEP_MS); a unit needs the full times.

// The unit stores a written block before it answers again.
constexpr std::chrono::milliseconds kWritePause = std::chrono::seconds{3};
constexpr std::chrono::milliseconds kCalibrationStep = std::chrono::seconds{1};
constexpr int kCalibrationSteps = 30;

std::chrono::milliseconds writePause();
std::chrono::milliseconds calibrationStep();
