#pragma once

#include <QString>

// A pseudo-terminal whose port is still locked, as between posix_openpt() and unlockpt(): the port is
// there, but the kernel refuses to open it (EIO), a real refusal with the system's reason.
class LockedPty {
public:
    LockedPty();
    ~LockedPty();
    LockedPty(const LockedPty&) = delete;
    LockedPty& operator=(const LockedPty&) = delete;

    QString portName() const { return m_name; }

private:
    int m_master = -1;
    QString m_name;
};
