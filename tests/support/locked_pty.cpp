/*
 * Opens only the master side and never calls unlockpt(); the port stays locked for as long as the
 * object lives.
 */
#include "locked_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

LockedPty::LockedPty() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (m_master < 0 || ::grantpt(m_master) != 0) {
        ::close(m_master);
        throw std::runtime_error("posix_openpt failed");
    }
    m_name = QString::fromLocal8Bit(::ptsname(m_master));
}

LockedPty::~LockedPty() {
    ::close(m_master);
}
