/*
 * Runs a UnitModel behind the PortTransport interface, inside the calling process and without a
 * real port. write() feeds bytes to the model and queues its replies with the time they are due;
 * read() and discardInput() move due replies to the input. No thread runs behind this: the line
 * moves on only inside those calls. The unit and its transports share one InProcessLine, whose
 * inUse flag lets one transport at a time hold the port.
 */
#include "in_process_unit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "unit_model.h"

namespace zorvik::sim {
namespace {

using Clock = std::chrono::steady_clock;

struct PendingReply {
    Clock::time_point due;
    Outgoing outgoing;
};

}  // namespace

// The unit and its end of the line. The model has no random faults, so it never pulls the cable.
struct InProcessLine {
    QString name;
    UnitModel model;
    std::vector<PendingReply> pending;  // ordered by due
    QByteArray input;                   // sent by the unit, not read yet
    QByteArray received;
    bool inUse = false;

    // Puts the replies due by `now` on the line.
    void deliver(Clock::time_point now) {
        model.advance(now);
        while (!pending.empty() && pending.front().due <= now) {
            // A reference into the queue, so the entry may be erased only after the model has been
            // told that its bytes were sent.
            const Outgoing& outgoing = pending.front().outgoing;
            input.append(outgoing.bytes);
            model.sent(outgoing, outgoing.bytes.size(), now);
            pending.erase(pending.begin());
        }
    }

    void schedule(const Outgoing& outgoing, Clock::time_point now) {
        PendingReply reply{now + outgoing.delay, outgoing};
        // Finds the place behind replies due at the same moment, which keeps them in the order
        // they were scheduled: with 10 and 20 ms queued, another 10 goes between them.
        const auto at =
            std::upper_bound(pending.begin(), pending.end(), reply.due,
                             [](Clock::time_point due, const PendingReply& p) { return due < p.due; });
        pending.insert(at, std::move(reply));
    }

    std::optional<Clock::time_point> nextDue() const {
        std::optional<Clock::time_point> next = model.nextChange();
        if (!pending.empty() && (!next || pending.front().due < *next)) {
            next = pending.front().due;
        }
        return next;
    }
};

namespace {

class InProcessTransport : public PortTransport {
public:
    explicit InProcessTransport(std::shared_ptr<InProcessLine> line) : m_line(std::move(line)) {}
    ~InProcessTransport() override {
        // A transport that was refused as Busy never set m_open, so destroying it does not free a
        // port that another one holds.
        if (m_open) {
            m_line->inUse = false;
        }
    }

    OpenResult open(const QString& name) override {
        if (name != m_line->name) {
            return OpenResult::Missing;
        }
        if (m_line->inUse) {
            return OpenResult::Busy;
        }
        m_line->inUse = m_open = true;
        return OpenResult::Opened;
    }

    std::optional<std::size_t> read(std::uint8_t* into, std::size_t max, QDeadlineTimer deadline) override {
        for (;;) {
            // Delivering comes before the deadline test, so a read with an expired deadline still
            // gets what is due by now.
            m_line->deliver(Clock::now());
            if (!m_line->input.isEmpty() || deadline.hasExpired()) {
                break;
            }
            const auto until = deadline.deadline<Clock>();
            const std::optional<Clock::time_point> due = m_line->nextDue();
            // Wakes at the next reply or model change if that comes before the deadline, then goes
            // round again to deliver it.
            std::this_thread::sleep_until(due ? std::min(*due, until) : until);
        }
        // Bytes beyond max stay for the next read. A time-out returns 0, not an empty optional.
        const std::size_t count = std::min(max, static_cast<std::size_t>(m_line->input.size()));
        std::memcpy(into, m_line->input.constData(), count);
        m_line->input.remove(0, static_cast<qsizetype>(count));
        return count;
    }

    bool write(const std::uint8_t* data, std::size_t count) override {
        // One moment serves the whole write, so the delays of replies to any of its bytes count
        // from the same start.
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            m_line->received.append(static_cast<char>(data[i]));
            const Reaction reaction = m_line->model.receive(data[i], now);
            if (reaction.send) {
                m_line->schedule(*reaction.send, now);
            }
        }
        return true;
    }

    void discardInput() override {
        // Replies already due are moved to the input first so that they are dropped too; those due
        // later stay queued and still arrive.
        m_line->deliver(Clock::now());
        m_line->input.clear();
    }

    QString errorString() const override { return {}; }

private:
    std::shared_ptr<InProcessLine> m_line;
    bool m_open = false;
};

}  // namespace

InProcessUnit::InProcessUnit(QString portName) : m_line(std::make_shared<InProcessLine>()) {
    m_line->name = std::move(portName);
}

InProcessUnit::~InProcessUnit() = default;

const QString& InProcessUnit::portName() const {
    return m_line->name;
}

TransportFactory InProcessUnit::transports() const {
    // The factory holds the line by shared pointer, so it and its transports may outlive the
    // InProcessUnit.
    return [line = m_line] { return std::make_unique<InProcessTransport>(line); };
}

QByteArray InProcessUnit::receivedBytes() const {
    return m_line->received;
}

}  // namespace zorvik::sim
