#pragma once

#include <windows.h>

#include <QList>

#include "port_candidates.h"

namespace zorvik {

// The registry calls the list of present serial ports is read with, replaceable so that a test can play a
// PC's list.
struct RegistryCalls {
    decltype(&::RegOpenKeyExW) openKey = &::RegOpenKeyExW;
    decltype(&::RegEnumValueW) enumValue = &::RegEnumValueW;
    decltype(&::RegCloseKey) closeKey = &::RegCloseKey;
};

// The serial ports Windows lists as present (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: the driver's device
// names the value, its data is the COM name), in the registry's order; none when the key is not there,
// as on a PC that has no serial port.
QList<ListedComPort> listedComPorts(const RegistryCalls& calls = {});

}  // namespace zorvik
