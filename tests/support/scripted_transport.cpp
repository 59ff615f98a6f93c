/*
 * Plays the unit from a UnitScript: write() picks out the command bytes and queues their scripted
 * replies, and read() hands these out without waiting. Ports made by one factory share the script,
 * but each keeps its own unread input.
 */
#include "scripted_transport.h"

#include <algorithm>
#include <cstring>

#include "protocol.h"

using namespace zorvik;

ScriptedTransport::ScriptedTransport(std::shared_ptr<UnitScript> script) : m_script(std::move(script)) {}

TransportFactory ScriptedTransport::factory(std::shared_ptr<UnitScript> script) {
    return [script] { return std::make_unique<ScriptedTransport>(script); };
}

OpenResult ScriptedTransport::open(const QString& name) {
    return m_script->ports.contains(name) && !m_script->pulled ? OpenResult::Opened : OpenResult::Missing;
}

// Zero means nothing is queued, nullopt that the port is gone. A reply longer than max is handed
// out over several reads.
std::optional<std::size_t> ScriptedTransport::read(std::uint8_t* into, std::size_t max, QDeadlineTimer) {
    if (m_script->pulled) {
        return std::nullopt;
    }
    const std::size_t count = std::min(max, static_cast<std::size_t>(m_input.size()));
    std::memcpy(into, m_input.constData(), count);
    m_input.remove(0, static_cast<qsizetype>(count));
    return count;
}

bool ScriptedTransport::write(const std::uint8_t* data, std::size_t count) {
    if (m_script->pulled) {
        return false;
    }
    m_script->written.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    for (const std::uint8_t* byte = data; byte != data + count; ++byte) {
        // The count lives in a member, so a settings block may be split over several writes.
        if (m_blockBytesLeft > 0) {
            --m_blockBytesLeft;
            continue;
        }
        if (*byte == m_script->pullAfter) {
            m_script->pulled = true;
            // Cleared so that a cable plugged in again is not pulled a second time by the same
            // command.
            m_script->pullAfter.reset();
            return true;
        }
        if (*byte == CMD_WRITE_SETTINGS) {
            m_blockBytesLeft = kSettingsBlockSize;
            continue;
        }
        auto replies = m_script->replies.find(*byte);
        // With two replies scripted, the third arrival of the command goes unanswered.
        if (replySize(*byte) > 0 && replies != m_script->replies.end() && !replies->second.empty()) {
            m_input.append(replies->second.front());
            replies->second.pop_front();
        }
    }
    return true;
}

void ScriptedTransport::discardInput() {
    m_input.clear();
}

QString ScriptedTransport::errorString() const {
    return {};
}
