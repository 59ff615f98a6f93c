#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

enum class OpenResult {
    Opened,
    Missing,           // no such port
    NotASerialPort,    // a folder, a plain file, a device that is no terminal
    Busy,              // another program holds it
    PermissionDenied,  // exists, but this user may not open it
    Failed,            // any other reason the system gave
};

// What came of opening a port, and when it was refused, the system's own words for why.
struct PortOpening {
    OpenResult result = OpenResult::Opened;
    QString reason;
};

// One port as the link sees it: it only moves bytes. Timing, buffers and the protocol stay with the link.
// Closing the port is destroying its transport.
class PortTransport {
public:
    virtual ~PortTransport() = default;

    // Opens `name` for exclusive use at 115200 baud, 8 data bits, no parity, one stop bit.
    virtual OpenResult open(const QString& name) = 0;
    // Takes up to `max` bytes that have arrived, waiting until `deadline` for the first one when none has.
    // Returns how many it took (0 once the deadline passed), or nothing when the port has gone away.
    virtual std::optional<std::size_t> read(std::uint8_t* into, std::size_t max, QDeadlineTimer deadline) = 0;
    // Puts every byte on the line; false when they did not go out, which means the port has gone away.
    virtual bool write(const std::uint8_t* data, std::size_t count) = 0;
    // Drops whatever arrived and was not read.
    virtual void discardInput() = 0;
    virtual QString errorString() const = 0;
};

using TransportFactory = std::function<std::unique_ptr<PortTransport>()>;

}  // namespace zorvik
