#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zorvik {

// How many ports a scan tries at most, whatever their names.
constexpr int kMaxCandidatePorts = 49;

struct SystemPort {
    QString location;  // what the port is opened by, e.g. /dev/ttyUSB0
    bool usbAdapter = false;
};

// A serial port as Windows lists it (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM).
struct ListedComPort {
    QString device;  // the driver's device: \Device\Serial0, \Device\VCP0, \Device\BthModem0
    QString name;    // what it is opened by: COM7
};

// The ports a scan tries when none are given. On Windows the COM ports the system lists, in the order of
// orderComPorts with `lastAnswered` (the port the unit answered on last time, empty when none is known)
// first. On Linux the serial ports the system lists, with those it misses in /dev (see
// unlistedDevicePorts), in the order of orderCandidatePorts, which `lastAnswered` does not change: USB
// adapters first already puts the unit's ahead of the PC's own ports.
QStringList systemCandidatePorts(const QString& lastAnswered);
// zorvik-cli's help sentence on the ports systemCandidatePorts() gives.
QString candidatePortsHelp();

// Linux: serial ports in deviceFolder that the system's list misses: virtual ports (socat, tty0tty and the
// like) are tty* links to a pseudo-terminal, and in a container an adapter can lack the udev record
// the list is made from. Ports that are the same device as a listed one are left out.
QList<SystemPort> unlistedDevicePorts(const QString& deviceFolder, const QList<SystemPort>& listed);

// USB adapters first (that is where the unit hangs), then the rest, each group in natural order
// (ttyS2 before ttyS10), at most kMaxCandidatePorts.
QStringList orderCandidatePorts(QList<SystemPort> ports);

// Windows: `lastAnswered` first while the system still lists it, then the other ports in the order of
// their numbers (COM2 before COM10), Bluetooth serial ports last, at most kMaxCandidatePorts. Opening a
// Bluetooth port whose partner is off blocks for seconds, and a scan that puts them last rarely has to.
QStringList orderComPorts(QList<ListedComPort> ports, const QString& lastAnswered);

}  // namespace zorvik
