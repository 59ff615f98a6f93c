/*
 * Opens both ends of a raw pseudo-terminal and drains the master without waiting for more bytes.
 */
#include "bare_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

BarePty::BarePty() {
    termios raw{};
    cfmakeraw(&raw);
    char name[64] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Without O_NONBLOCK the loop in takeWritten() would block once the written bytes run out,
    // instead of ending on -1.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_name = QString::fromLocal8Bit(name);
}

BarePty::~BarePty() {
    ::close(m_master);
    ::close(m_slave);
}

QByteArray BarePty::takeWritten() {
    QByteArray bytes;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(m_master, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}
