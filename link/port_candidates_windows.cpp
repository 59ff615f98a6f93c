#include "port_candidates.h"

#include "serial_comm_windows.h"

namespace zorvik {

// Windows names a serial port COMn, whatever the adapter; the transport opens it in the device
// namespace, where COM10 and above live.
QStringList systemCandidatePorts(const QString& lastAnswered) {
    return orderComPorts(listedComPorts(), lastAnswered);
}

QString candidatePortsHelp() {
    return QStringLiteral(
        "Without --port the COM ports Windows lists are tried in the order of their numbers,\n"
        "the one the unit answered on last time first and Bluetooth ports last.");
}

}  // namespace zorvik
