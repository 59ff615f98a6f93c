#include "port_candidates.h"

namespace zorvik {

// Windows names a serial port COMn, whatever the adapter; the transport opens it in the device
// namespace, where COM10 and above live.
QStringList systemCandidatePorts() {
    QStringList names;
    for (int number = 1; number <= kMaxCandidatePorts; ++number) {
        names.append(QStringLiteral("COM%1").arg(number));
    }
    return names;
}

QString candidatePortsHelp() {
    return QStringLiteral("Without --port COM1 to COM%1 are tried, in that order.").arg(kMaxCandidatePorts);
}

}  // namespace zorvik
