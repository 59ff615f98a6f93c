#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zorvik {

constexpr int kMaxCandidatePorts = 49;

struct SystemPort {
    QString location;  // what the port is opened by, e.g. /dev/ttyUSB0
    bool usbAdapter = false;
};

// The ports a scan tries when none are given: on Windows COM1 to COM49 in order; elsewhere the serial
// ports the system lists.
QStringList systemCandidatePorts();

// USB adapters first (that is where the unit hangs), then the rest, each group in natural order
// (ttyS2 before ttyS10), at most kMaxCandidatePorts.
QStringList orderCandidatePorts(QList<SystemPort> ports);

}  // namespace zorvik
