#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

namespace zorvik::sim {

// What can go wrong with one exchange when faults come at random.
enum class FaultKind {
    None,
    Dropped,    // no reply at all
    Late,       // the whole reply, but only after the configurator's read has given up
    Truncated,  // the reply cut short
    BitFlip,    // one or more bits of the reply inverted
    StrayByte,  // a byte of noise on the line just before the reply
    BadStatus,  // a settings reply with a non-zero status
    Pulled,     // part of the reply (or of a written block), then the cable is pulled; it comes back later
};
constexpr int kFaultKindCount = static_cast<int>(FaultKind::Pulled) + 1;
const char* faultKindName(FaultKind kind);

struct RandomFaults {
    // Chance that an exchange gets a fault; 0 switches them off.
    double probability = 0;
    // UnitSimulator draws one from std::random_device when not given; a UnitModel takes 0, so that it
    // never draws anything from outside.
    std::optional<std::uint64_t> seed;
    // How long a pulled cable stays out.
    std::chrono::milliseconds replugAfter{500};
    // How long after the configurator's read time-out a late reply comes.
    std::chrono::milliseconds lateMargin{50};
};

// The bytes the unit sends for one command, how long after the command it starts sending them, and
// the fault that shaped them.
struct PlannedReply {
    QByteArray bytes;
    std::chrono::milliseconds delay{0};
    FaultKind fault = FaultKind::None;
    // The cable comes out once `bytes` are sent.
    bool pullAfterSending = false;
    // For a settings write: the cable comes out once this many block bytes have arrived.
    std::optional<std::size_t> pullInBlockAt;
};

// Gives exchanges faults at random from a seeded generator: the same seed and the same commands bring
// the same faults.
class FaultInjector {
public:
    // Returns the seed in use.
    std::uint64_t setRandomFaults(const RandomFaults& random);
    const RandomFaults& randomFaults() const { return m_random; }

    // Draws whether the exchange for `command` goes wrong and how, and changes `reply` to match.
    void inject(std::uint8_t command, PlannedReply& reply);

private:
    std::chrono::milliseconds lateDelay(std::uint8_t command) const;
    void flipBits(QByteArray& bytes);
    int randomInt(int lowest, int highest);

    RandomFaults m_random;
    std::mt19937_64 m_generator;
};

}  // namespace zorvik::sim
