#pragma once

#include <QString>

#include "port_scan.h"

// What became of one port a scan tried, as the tool says it after the port's name: "no such port",
// "the system would not open it: The semaphore timeout period has expired".
QString portAttemptText(const zorvik::PortAttempt& attempt);
