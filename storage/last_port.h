#pragma once

#include <QString>

// The port the unit answered on last, kept in the local data folder (last-port.txt) by both programs, so that
// each starts where the other found the unit: Windows tries it first (see systemCandidatePorts).
namespace zorvik {

// Empty when no port is remembered.
QString lastAnsweredPort();
// Keeps `port` as the one the unit answered on. A port that cannot be kept costs the next scan only its
// head start, so a failure is not reported.
void rememberAnsweredPort(const QString& port);

}  // namespace zorvik
