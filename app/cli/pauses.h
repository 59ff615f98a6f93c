#pragma once

#include <chrono>

#include "protocol.h"

// The long waits the unit asks for. Tests shorten them through the environment (ZORVIK_CLI_WRITE_PAUSE_MS,
// ZORVIK_CLI_CALIBRATION_STEP_MS); a unit needs the full times.

std::chrono::milliseconds writePause();
std::chrono::milliseconds calibrationStep();
