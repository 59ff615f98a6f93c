#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal with nobody behind it: a port that opens but never answers. Whatever is written to
// it can be read back from the master side.
class BarePty {
public:
    BarePty();
    ~BarePty();
    BarePty(const BarePty&) = delete;
    BarePty& operator=(const BarePty&) = delete;

    QString portName() const { return m_name; }
    // Everything written to the port so far (not yet taken).
    QByteArray takeWritten();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};
