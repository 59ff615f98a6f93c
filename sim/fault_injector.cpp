/*
 * Spoils planned replies at random, with one seeded generator whose state carries on from exchange
 * to exchange. inject() first draws whether a fault happens, then gathers the kinds that fit the
 * command and the reply, picks one with equal chances and changes the bytes, the delay or the pull
 * fields. It only alters the plan; sending, waiting and pulling are left to whoever carries it
 * out. Adding, dropping or reordering a draw shifts the faults that follow for the same seed.
 */
#include "fault_injector.h"

#include <algorithm>
#include <set>
#include <vector>

#include "frame_bytes.h"
#include "protocol.h"

namespace zorvik::sim {
namespace {

using namespace std::chrono_literals;

constexpr int kMaxFlippedBits = 3;
constexpr int kBitsPerByte = 8;

}  // namespace

const char* faultKindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::None:
            return "none";
        case FaultKind::Dropped:
            return "dropped";
        case FaultKind::Late:
            return "late";
        case FaultKind::Truncated:
            return "truncated";
        case FaultKind::BitFlip:
            return "bit flip";
        case FaultKind::StrayByte:
            return "stray byte";
        case FaultKind::BadStatus:
            return "bad status";
        case FaultKind::Pulled:
            return "pulled";
    }
    return "?";
}

std::uint64_t FaultInjector::setRandomFaults(const RandomFaults& random) {
    m_random = random;
    // A missing seed becomes 0 in the stored copy, so randomFaults() shows the seed in use.
    // Seeding again restarts the sequence.
    m_random.seed = random.seed.value_or(0);
    m_generator.seed(*m_random.seed);
    return *m_random.seed;
}

// The draws depend only on the seed and the commands.
void FaultInjector::inject(std::uint8_t command, PlannedReply& reply) {
    const bool isWrite = command == CMD_WRITE_SETTINGS;
    // An exchange without a reply has nothing to spoil, except a settings write, whose incoming
    // block can be cut off. Returning here uses up no draw.
    if (m_random.probability <= 0 || (reply.bytes.isEmpty() && !isWrite)) {
        return;
    }
    // Capped because bernoulli_distribution accepts no probability above 1.
    if (!std::bernoulli_distribution(std::min(m_random.probability, 1.0))(m_generator)) {
        return;
    }
    std::vector<FaultKind> kinds{FaultKind::Pulled};
    if (!isWrite) {
        kinds.insert(kinds.end(),
                     {FaultKind::Dropped, FaultKind::Late, FaultKind::BitFlip, FaultKind::StrayByte});
        // Truncating keeps at least one byte and loses at least one; a size of 1 would ask
        // randomInt() for the empty range 1 to 0.
        if (reply.bytes.size() > 1) {
            kinds.push_back(FaultKind::Truncated);
        }
        // The whole size is required because this fault decodes the reply and encodes it again.
        if (command == CMD_READ_SETTINGS && reply.bytes.size() == kSettingsReplySize) {
            kinds.push_back(FaultKind::BadStatus);
        }
    }
    reply.fault = kinds[static_cast<std::size_t>(randomInt(0, static_cast<int>(kinds.size()) - 1))];
    const int size = static_cast<int>(reply.bytes.size());
    switch (reply.fault) {
        case FaultKind::None:
            break;
        case FaultKind::Dropped:
            reply.bytes.clear();
            break;
        case FaultKind::Late:
            reply.delay = lateDelay(command);
            break;
        case FaultKind::Truncated:
            reply.bytes.truncate(randomInt(1, size - 1));
            break;
        case FaultKind::BitFlip:
            flipBits(reply.bytes);
            break;
        case FaultKind::StrayByte:
            reply.bytes.prepend(static_cast<char>(randomInt(0, kMaxByte)));
            break;
        case FaultKind::BadStatus: {
            SettingsReply settings =
                decodeSettingsReply(reinterpret_cast<const std::uint8_t*>(reply.bytes.constData()));
            settings.status = static_cast<std::uint8_t>(randomInt(1, kMaxByte));
            reply.bytes = toBytes(encodeSettingsReply(settings));
            break;
        }
        case FaultKind::Pulled:
            if (isWrite) {
                reply.pullInBlockAt = static_cast<std::size_t>(randomInt(0, kSettingsBlockSize - 1));
            } else {
                // May keep nothing, unlike Truncated, but never the whole reply: 10 bytes leave 0
                // to 9.
                reply.bytes.truncate(randomInt(0, size - 1));
                reply.pullAfterSending = true;
            }
            break;
    }
}

// Late means after the configurator has stopped waiting: its wait before reading the greeting, then
// its read time-out for a reply of this size, then a margin.
std::chrono::milliseconds FaultInjector::lateDelay(std::uint8_t command) const {
    const std::chrono::milliseconds waitBeforeRead = command == CMD_HELLO ? kHelloWait : 0ms;
    return waitBeforeRead + replyDeadline(replySize(command)) + m_random.lateMargin;
}

void FaultInjector::flipBits(QByteArray& bytes) {
    const int bits = static_cast<int>(bytes.size()) * kBitsPerByte;
    const int count = randomInt(1, std::min(kMaxFlippedBits, bits));
    std::set<int> positions;
    // The set drops repeated positions, as flipping a bit twice would restore it. The loop ends
    // because `count` is at most `bits`.
    while (static_cast<int>(positions.size()) < count) {
        positions.insert(randomInt(0, bits - 1));
    }
    for (const int position : positions) {
        // Position 19 is bit 3 of byte 2, so the mask is 8.
        bytes[position / kBitsPerByte] =
            static_cast<char>(bytes[position / kBitsPerByte] ^ (1 << (position % kBitsPerByte)));
    }
}

// Both ends can be drawn; `lowest` must not exceed `highest`.
int FaultInjector::randomInt(int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(m_generator);
}

}  // namespace zorvik::sim
