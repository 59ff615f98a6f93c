#pragma once

#include <QString>
#include <QStringList>

#include "unit_client.h"

// The tool's one connection to the unit: the link's client, with what went wrong told on stderr. The
// commands decide what a result means for the exit code.
class UnitSession {
public:
    // `ports` empty: the serial ports the system lists.
    explicit UnitSession(QStringList ports);

    // Greets the candidates in turn and stays on the first that answers; says per port why not.
    bool find();
    // Greets only the port the unit was found on before: after a write the same unit must answer.
    bool findAgain();
    QString port() const { return m_port; }

    zorvik::UnitClient& unit() { return m_unit; }

    // An accepted settings read; otherwise says why (and releases a unit that answered wrongly).
    // `lost` tells a port that went away from a reply that was wrong.
    std::optional<zorvik::SettingsReply> readAccepted(bool& lost);

private:
    bool scan(const QStringList& candidates);

    zorvik::UnitClient m_unit;
    QStringList m_ports;
    QString m_port;
};
