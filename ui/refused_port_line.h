#pragma once

#include <QString>
#include <optional>

#include "port_scan.h"

// The line the window's log gives a port the system would not open, once a scan found no unit: one this
// user may not open, one another program holds, or one refused with the system's reason. Nothing for a
// port that is not there, is no serial port, or opened.
std::optional<QString> refusedPortLine(const zorvik::PortAttempt& attempt);
