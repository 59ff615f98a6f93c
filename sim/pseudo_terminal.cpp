#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim_logging.h"

namespace zorvik::sim {
namespace {

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    close();
    releaseName();
}

bool PseudoTerminal::open(QString& error) {
    int newMaster = -1;
    int newSlave = -1;
    if (::openpty(&newMaster, &newSlave, nullptr, nullptr, nullptr) != 0) {
        error = systemError("openpty");
        return false;
    }
    // On a pty master the terminal settings are the slave's: raw, so nothing is echoed back to us.
    termios raw{};
    char name[128] = {};
    bool ready = ::tcgetattr(newMaster, &raw) == 0;
    if (ready) {
        ::cfmakeraw(&raw);
        ready = ::tcsetattr(newMaster, TCSANOW, &raw) == 0 &&
                ::fcntl(newMaster, F_SETFL, ::fcntl(newMaster, F_GETFL) | O_NONBLOCK) == 0 &&
                ::fcntl(newMaster, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(newSlave, F_SETFD, FD_CLOEXEC) == 0 &&
                ::ptsname_r(newMaster, name, sizeof name) == 0;
    }
    if (!ready) {
        error = systemError("pseudo-terminal setup");
        closeFd(newMaster);
        closeFd(newSlave);
        return false;
    }
    m_master = newMaster;
    m_slave = newSlave;
    m_name = QString::fromLocal8Bit(name);
    qCDebug(lcSim) << "unit plugged in at" << m_name;
    return true;
}

void PseudoTerminal::close() {
    if (m_master < 0) {
        return;
    }
    qCDebug(lcSim) << "unit unplugged from" << m_name;
    // Our own slave descriptor goes first: the master's close must be the one that hangs the line up.
    closeFd(m_slave);
    closeFd(m_master);
    m_name.clear();
}

// The master's close hangs the line up all the same.
void PseudoTerminal::holdName() {
    releaseName();
    std::swap(m_heldSlave, m_slave);
}

void PseudoTerminal::releaseName() {
    closeFd(m_heldSlave);
}

std::optional<std::size_t> PseudoTerminal::read(std::uint8_t* buffer, std::size_t size, QString& error) {
    const ssize_t got = ::read(m_master, buffer, size);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    if (got <= 0) {
        // Cannot happen while we hold a slave descriptor.
        error = systemError("reading the pseudo-terminal");
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

qsizetype PseudoTerminal::write(const QByteArray& bytes) {
    if (m_master < 0 || bytes.isEmpty()) {
        return 0;
    }
    ssize_t written = -1;
    do {
        written = ::write(m_master, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    if (written != bytes.size()) {
        qCDebug(lcSim) << "line took" << written << "of" << bytes.size() << "bytes";
    }
    return std::max<qsizetype>(written, 0);
}

// poll() pushes bytes still on their way through the kernel into the master first; a byte count
// (FIONREAD) would miss those.
void PseudoTerminal::stopInput() {
    if (m_slave >= 0 && ::tcflow(m_slave, TCOOFF) != 0) {
        qCWarning(lcSim) << "cannot stop the line's flow:" << std::strerror(errno);
    }
}

bool PseudoTerminal::hasInput() const {
    pollfd input{m_master, POLLIN, 0};
    return m_master >= 0 && ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN);
}

}  // namespace zorvik::sim
