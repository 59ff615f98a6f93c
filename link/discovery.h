#pragma once

#include <QString>
#include <QStringList>

#include "port_scan.h"
#include "serial_link.h"
#include "sleeper.h"

namespace zorvik {

// Finds the unit by greeting one candidate port after another; on success the link stays open on it.
class Discovery {
public:
    Discovery(SerialLink& link, Sleeper sleep);

    ScanResult scan(const QStringList& candidates, const AttemptSeen& seen = {});

private:
    PortAttempt greet(const QString& name);

    SerialLink& m_link;
    Sleeper m_sleep;
};

}  // namespace zorvik
