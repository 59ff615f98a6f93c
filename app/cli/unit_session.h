#pragma once

#include <QString>
#include <QStringList>

#include "protocol.h"
#include "serial_link.h"

struct SettingsReading {
    zorvik::SettingsReplyCheck check = zorvik::SettingsReplyCheck::Short;
    std::uint32_t bytesRead = 0;
    zorvik::SettingsReply reply;
};

// The tool's one connection to the unit, with the exchanges as the window performs them. Problems are
// reported on stderr here; the commands decide what they mean for the exit code.
class UnitSession {
public:
    // `ports` empty: the serial ports the system lists.
    explicit UnitSession(QStringList ports);

    // Greets the candidates in turn and stays on the first that answers.
    bool find();
    // Greets only the port the unit was found on before: after a write the same unit must answer.
    bool findAgain();
    QString port() const { return m_port; }
    bool connected() const { return m_link.isOpen(); }

    SettingsReading readSettings();
    // Reports a reading that was not accepted, as the window does in its log.
    static void reportRejected(const SettingsReading& reading);
    // Sends the settings block, releases the unit and lets the port go. False if the link dropped.
    bool writeSettings(const zorvik::UnitSettings& settings);
    void release();

    zorvik::SerialLink& link() { return m_link; }

private:
    bool scan(const QStringList& candidates);

    zorvik::SerialLink m_link;
    QStringList m_ports;
    QString m_port;
};
