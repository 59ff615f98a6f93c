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

// The ports a scan tries when none are given: on Windows COM1 to COM49 in order
// (port_candidates_windows.cpp); on Linux the serial ports the system lists, with those it misses in /dev
// (see unlistedDevicePorts), in the order of orderCandidatePorts.
QStringList systemCandidatePorts();
// zorvik-cli's help sentence on the ports systemCandidatePorts() gives.
QString candidatePortsHelp();

// Linux: serial ports in deviceFolder that the system's list misses: virtual ports (socat, tty0tty and the
// like) are tty* links to a pseudo-terminal, and in a container an adapter can lack the udev record
// the list is made from. Ports that are the same device as a listed one are left out.
QList<SystemPort> unlistedDevicePorts(const QString& deviceFolder, const QList<SystemPort>& listed);

// USB adapters first (that is where the unit hangs), then the rest, each group in natural order
// (ttyS2 before ttyS10), at most kMaxCandidatePorts.
QStringList orderCandidatePorts(QList<SystemPort> ports);

}  // namespace zorvik
