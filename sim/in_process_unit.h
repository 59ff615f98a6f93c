#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "port_transport.h"

namespace zorvik::sim {

struct InProcessLine;

// A healthy simulated unit inside the program, reached through the transport seam rather than a
// pseudo-terminal: what --demo uses where there is none (Windows). It needs no thread of its own: the
// bytes a port writes reach the unit at once, and a read waits, up to its deadline, for the replies that
// fall due meanwhile.
class InProcessUnit {
public:
    explicit InProcessUnit(QString portName);
    ~InProcessUnit();
    InProcessUnit(const InProcessUnit&) = delete;
    InProcessUnit& operator=(const InProcessUnit&) = delete;

    const QString& portName() const;
    // Ports that open portName() on this unit, one at a time as a serial port would; any other name is
    // missing. They stay usable after the unit object is gone.
    TransportFactory transports() const;
    // Every byte the unit received, in order.
    QByteArray receivedBytes() const;

private:
    std::shared_ptr<InProcessLine> m_line;
};

}  // namespace zorvik::sim
