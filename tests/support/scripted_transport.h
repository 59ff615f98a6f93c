#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "port_transport.h"

// What an in-memory unit answers, shared by every port opened on it.
struct UnitScript {
    // The names open() succeeds for.
    QStringList ports;
    // Per command, the replies still to give, one per arrival of the command; any length goes.
    std::map<std::uint8_t, std::deque<QByteArray>> replies;
    // Every byte the link wrote, in order.
    QByteArray written;
    // The cable is out: a port opened before has gone away (reads and writes fail), and none opens.
    bool pulled = false;
    // The cable is pulled right after this command goes out, before any reply.
    std::optional<std::uint8_t> pullAfter;

    void scriptReply(std::uint8_t command, const QByteArray& reply) { replies[command].push_back(reply); }
};

// A port to a unit that answers from a script in memory. A command that expects a reply gets the next
// one scripted for it, or none; reads never wait, so an unanswered command times out at once and an
// exchange costs no time at all.
class ScriptedTransport : public zorvik::PortTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<UnitScript> script);

    // Opens every port on `script`.
    static zorvik::TransportFactory factory(std::shared_ptr<UnitScript> script);

    zorvik::OpenResult open(const QString& name) override;
    std::optional<std::size_t> read(std::uint8_t* into, std::size_t max, QDeadlineTimer deadline) override;
    bool write(const std::uint8_t* data, std::size_t count) override;
    void discardInput() override;
    QString errorString() const override;

private:
    std::shared_ptr<UnitScript> m_script;
    QByteArray m_input;
    // The bytes of a settings block are data for the unit, whatever their values.
    std::size_t m_blockBytesLeft = 0;
};
