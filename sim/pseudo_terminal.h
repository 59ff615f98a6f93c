#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace zorvik::sim {

// The unit's end of a pseudo-terminal: the master, raw and non-blocking, and a slave descriptor of our
// own, since reading the master fails once every slave descriptor is closed.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False, with the reason in `error`, when no pseudo-terminal could be had.
    bool open(QString& error);
    // Hangs the line up.
    void close();
    // Keeps our slave open through the next close() until releaseName(): its number stays taken, so the
    // next open() comes up under a new name.
    void holdName();
    void releaseName();

    bool isOpen() const { return m_master >= 0; }
    // For poll(); -1 when closed.
    int master() const { return m_master; }
    const QString& name() const { return m_name; }

    // Takes what has arrived, up to `size` bytes: their count (0 when nothing has), or nothing when the
    // line has failed (the reason in `error`).
    std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t size, QString& error);
    // Returns how many bytes went out: like a UART without flow control, what the line cannot take is lost.
    qsizetype write(const QByteArray& bytes);
    // True when bytes wait to be read, also those still on their way through the kernel.
    bool hasInput() const;
    // Stops the other end's output, as a line whose flow is stopped: its writes wait, and time out, until
    // the line is closed.
    void stopInput();

private:
    int m_master = -1;
    int m_slave = -1;
    int m_heldSlave = -1;
    QString m_name;
};

}  // namespace zorvik::sim
