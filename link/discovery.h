#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "serial_link.h"

namespace zorvik {

using Sleeper = std::function<void(std::chrono::milliseconds)>;
using LogLine = std::function<void(const QString&)>;

// Blocks the calling thread; the window passes a sleeper of its own that keeps it painting.
void threadSleep(std::chrono::milliseconds duration);

struct ScanResult {
    bool found = false;
    QString port;
    // Ports that exist but that this user may not open, in the order they were tried.
    QStringList refused;
};

// Finds the unit by greeting one candidate port after another; on success the link stays open on it.
class Discovery {
public:
    Discovery(SerialLink& link, Sleeper sleep, LogLine log);

    ScanResult scan(const QStringList& candidates);

private:
    bool greets(const QString& name, ScanResult& result);

    SerialLink& m_link;
    Sleeper m_sleep;
    LogLine m_log;
};

}  // namespace zorvik
