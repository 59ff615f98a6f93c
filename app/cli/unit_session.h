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
    QString port() const { return m_port; }

    zorvik::UnitClient& unit() { return m_unit; }

    // Reads the settings; says why when the read is not accepted.
    zorvik::SettingsReading read();
    // Checks a write once the unit has stored it; says why when the settings could not be read back.
    zorvik::WriteCheck verify(const zorvik::PendingWrite& pending);
    // Looks for the unit whose port `lost` went away: that port first, then the ones find() tries.
    zorvik::Reconnection reconnect(const QString& lost);

private:
    QStringList candidates() const;
    void sayNotFound(const zorvik::ScanResult& result);
    void sayNotAccepted(const zorvik::SettingsReading& reading);

    zorvik::UnitClient m_unit;
    QStringList m_ports;
    QString m_port;
};
