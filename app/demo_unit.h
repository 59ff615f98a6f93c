#pragma once

#include <memory>

#include "unit1.h"

// Starts the simulated unit of --demo and points the window's scans at it through `form`; the unit lives
// as long as the returned object. On Linux it answers on a pseudo-terminal, as a unit on a port would
// (demo_unit_posix.cpp); Windows has none, so there it answers inside the program, behind the transport
// seam (demo_unit_windows.cpp). Throws when it cannot start.
std::shared_ptr<void> startDemoUnit(FormOptions& form);
