#pragma once

#include "unit_client.h"

// The unit's long waits. Tests shorten them through the environment (ZORVIK_CLI_WRITE_PAUSE_MS,
// ZORVIK_CLI_CALIBRATION_STEP_MS); a unit needs the full times.
zorvik::UnitWaits unitWaits();
