#pragma once

#include <QString>

#include "recorded_tick.h"

// How the review window names a tick's outcome: in its readout, its legend and its summary alike. The log
// keeps its own lines for the same faults, as operators know them.
QString tickStatusWord(zorvik::TickStatus status);
