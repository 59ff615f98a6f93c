#include "unit_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "pseudo_terminal.h"
#include "sim_logging.h"
#include "unit_model.h"

namespace zorvik::sim {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kReadChunk = 256;
// Bytes written to one side of a pseudo-terminal reach the other through the kernel a moment later.
constexpr std::chrono::milliseconds kLineSettle = 1ms;
// How often waitIdle() looks again while the unit's thread is about to act.
constexpr std::chrono::milliseconds kIdleRecheck = 1ms;

struct PendingWrite {
    Clock::time_point due;
    Outgoing outgoing;
};

}  // namespace

// The unit's behaviour is the model's; this is the line around it: the pseudo-terminal, the thread that
// reads it, and the replies waiting for their time.
struct UnitSimulator::State {
    mutable std::mutex mutex;
    mutable std::condition_variable receivedMore;
    // Counts the thread's returns from poll(), so unplug() can wait until the old master is let go.
    unsigned pollPasses = 0;
    std::condition_variable polled;

    UnitModel model;
    std::vector<ReceivedByte> received;
    std::vector<PendingWrite> pending;  // ordered by due
    std::optional<Clock::time_point> replugDue;
    Clock::time_point lastActivity;
    mutable std::condition_variable activity;

    PseudoTerminal line;
    int wake = -1;
    QString error;
    std::thread thread;
    // The thread runs while its generation is the current one; stop() moves on to the next.
    unsigned generation = 0;

    // run() takes `mutex` itself; everything else here expects it held.
    void hangUp();
    void wakeThread() const;
    void run(unsigned myGeneration);
    void readMaster(Clock::time_point now);
    void schedule(const Outgoing& outgoing, Clock::time_point now);
    void runDueWork(Clock::time_point now);
    void pull(Clock::time_point now);
    std::optional<Clock::time_point> busyUntil(Clock::time_point now, Clock::time_point asked) const;
    int pollTimeout(Clock::time_point now) const;
};

void UnitSimulator::State::hangUp() {
    if (!line.isOpen()) {
        return;
    }
    line.close();
    pending.clear();
    model.lineLost();
}

void UnitSimulator::State::wakeThread() const {
    if (wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
}

void UnitSimulator::State::run(unsigned myGeneration) {
    std::unique_lock lock(mutex);
    while (myGeneration == generation) {
        pollfd fds[2] = {{wake, POLLIN, 0}, {line.master(), POLLIN, 0}};
        const nfds_t count = line.isOpen() ? 2 : 1;
        const int timeout = pollTimeout(Clock::now());
        lock.unlock();
        const int ready = ::poll(fds, count, timeout);
        lock.lock();
        ++pollPasses;
        polled.notify_all();
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcSim) << "poll failed:" << std::strerror(errno);
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wake, &value, sizeof value);
        }
        runDueWork(Clock::now());
        // The master may have been replaced while we waited; a new one is simply read next round.
        if (count == 2 && line.master() == fds[1].fd && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            readMaster(Clock::now());
            runDueWork(Clock::now());
        }
        activity.notify_all();
    }
}

void UnitSimulator::State::readMaster(Clock::time_point now) {
    std::uint8_t buffer[kReadChunk];
    const std::optional<std::size_t> got = line.read(buffer, sizeof buffer, error);
    if (!got) {
        // Give the line up rather than spin on it.
        qCWarning(lcSim) << error;
        hangUp();
        return;
    }
    if (*got == 0) {
        return;
    }
    lastActivity = now;
    // A cable pulled halfway through takes the rest of the bytes with it.
    for (std::size_t i = 0; i < *got && line.isOpen(); ++i) {
        received.push_back({now, buffer[i]});
        const Reaction reaction = model.receive(buffer[i], now);
        // Before the reply goes out: the configurator may not write again until the line has stopped.
        if (reaction.stopTaking) {
            line.stopInput();
        }
        if (reaction.send) {
            schedule(*reaction.send, now);
        }
        if (reaction.pull) {
            pull(now);
        }
    }
    receivedMore.notify_all();
}

// The one place replies are queued for the line; runDueWork() puts them on it when they are due.
void UnitSimulator::State::schedule(const Outgoing& outgoing, Clock::time_point now) {
    PendingWrite write{now + outgoing.delay, outgoing};
    const auto at =
        std::upper_bound(pending.begin(), pending.end(), write.due,
                         [](Clock::time_point due, const PendingWrite& p) { return due < p.due; });
    pending.insert(at, std::move(write));
}

void UnitSimulator::State::runDueWork(Clock::time_point now) {
    while (!pending.empty() && pending.front().due <= now) {
        const PendingWrite write = pending.front();
        pending.erase(pending.begin());
        const qsizetype count = line.write(write.outgoing.bytes);
        lastActivity = Clock::now();
        model.sent(write.outgoing, count, lastActivity);
        if (write.outgoing.pullAfterSending) {
            pull(now);
        }
    }
    model.advance(now);
    if (replugDue && *replugDue <= now) {
        replugDue.reset();
        if (!line.isOpen() && !line.open(error)) {
            qCWarning(lcSim) << "cannot plug the unit back in:" << error;
            replugDue = now + model.randomFaults().replugAfter;
        } else {
            line.releaseName();
        }
        lastActivity = now;
    }
}

// The cable pulled by a random fault: it comes back by itself, under a new name.
void UnitSimulator::State::pull(Clock::time_point now) {
    line.holdName();
    hangUp();
    replugDue = now + model.randomFaults().replugAfter;
    lastActivity = now;
}

// When the unit may next be idle, or nothing when it is idle now. `asked` is when the caller began to wait.
std::optional<Clock::time_point> UnitSimulator::State::busyUntil(Clock::time_point now,
                                                                 Clock::time_point asked) const {
    std::optional<Clock::time_point> until;
    const auto busyTill = [&](Clock::time_point time) {
        // Work that is due now waits for the thread; look again shortly.
        time = std::max(time, now + kIdleRecheck);
        until = until ? std::min(*until, time) : time;
    };
    if (!pending.empty()) {
        busyTill(pending.front().due);
    }
    if (replugDue) {
        busyTill(*replugDue);
    }
    if (line.hasInput()) {
        busyTill(now);
    }
    const Clock::time_point quietFrom = std::max(lastActivity, asked) + kLineSettle;
    if (quietFrom > now) {
        until = until ? std::min(*until, quietFrom) : quietFrom;
    }
    return until;
}

int UnitSimulator::State::pollTimeout(Clock::time_point now) const {
    std::optional<Clock::time_point> next = model.nextChange();
    if (!pending.empty() && (!next || pending.front().due < *next)) {
        next = pending.front().due;
    }
    if (replugDue && (!next || *replugDue < *next)) {
        next = *replugDue;
    }
    if (!next) {
        return -1;
    }
    return static_cast<int>(std::max(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count(),
                                     std::chrono::milliseconds::rep{0}));
}

UnitSimulator::UnitSimulator() : m_state(std::make_unique<State>()) {}

UnitSimulator::~UnitSimulator() {
    stop();
    if (m_state->wake >= 0) {
        ::close(m_state->wake);
    }
}

bool UnitSimulator::start() {
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (s.wake < 0) {
        s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s.wake < 0) {
            s.error = QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (!s.line.isOpen() && !s.line.open(s.error)) {
        return false;
    }
    s.line.releaseName();
    if (s.thread.joinable()) {
        s.wakeThread();
    } else {
        s.thread = std::thread(&State::run, &s, s.generation);
    }
    return true;
}

void UnitSimulator::stop() {
    std::thread worker;
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->generation;
        worker = std::move(m_state->thread);
        m_state->wakeThread();
    }
    if (worker.joinable()) {
        worker.join();
    }
    std::lock_guard lock(m_state->mutex);
    if (!m_state->thread.joinable()) {
        m_state->hangUp();
        m_state->replugDue.reset();
        m_state->line.releaseName();
    }
}

QString UnitSimulator::portName() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->line.name();
}

QString UnitSimulator::errorString() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->error;
}

void UnitSimulator::setFaults(const Faults& faults) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setFaults(faults);
}

Faults UnitSimulator::faults() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.faults();
}

UnitSettings UnitSimulator::settings() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.settings();
}

void UnitSimulator::setSettings(const UnitSettings& settings) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setSettings(settings);
}

LineWords UnitSimulator::calibration() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.calibration();
}

void UnitSimulator::setCalibration(const LineWords& calibration) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setCalibration(calibration);
}

LineWords UnitSimulator::levels() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.levels();
}

void UnitSimulator::setLevels(const LineWords& levels) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setLevels(levels);
}

void UnitSimulator::setDrifting(bool drifting) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setDrifting(drifting);
}

void UnitSimulator::setCalibrationTime(std::chrono::milliseconds duration) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.setCalibrationTime(duration);
}

void UnitSimulator::scriptReply(std::uint8_t command, const QByteArray& reply) {
    std::lock_guard lock(m_state->mutex);
    m_state->model.scriptReply(command, reply);
}

std::vector<ReceivedByte> UnitSimulator::received() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

QByteArray UnitSimulator::receivedBytes() const {
    std::lock_guard lock(m_state->mutex);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(m_state->received.size()));
    for (const ReceivedByte& byte : m_state->received) {
        bytes.append(static_cast<char>(byte.value));
    }
    return bytes;
}

void UnitSimulator::clearReceived() {
    std::lock_guard lock(m_state->mutex);
    m_state->received.clear();
}

bool UnitSimulator::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->receivedMore.wait_for(lock, timeout, [&] { return m_state->received.size() >= count; });
}

std::uint64_t UnitSimulator::setRandomFaults(const RandomFaults& random) {
    RandomFaults seeded = random;
    if (!seeded.seed) {
        std::random_device device;
        seeded.seed = static_cast<std::uint64_t>(device()) << 32 | device();
    }
    std::lock_guard lock(m_state->mutex);
    return m_state->model.setRandomFaults(seeded);
}

RandomFaults UnitSimulator::randomFaults() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.randomFaults();
}

std::uint64_t UnitSimulator::randomFaultSeed() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.randomFaults().seed.value_or(0);
}

std::vector<ExchangeRecord> UnitSimulator::exchanges(std::size_t first) const {
    std::lock_guard lock(m_state->mutex);
    const auto& records = m_state->model.exchanges();
    const auto from = records.begin() + static_cast<std::ptrdiff_t>(std::min(first, records.size()));
    return {from, records.end()};
}

std::size_t UnitSimulator::exchangeCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->model.exchanges().size();
}

bool UnitSimulator::waitIdle(std::chrono::milliseconds timeout) const {
    const auto asked = Clock::now();
    const auto deadline = asked + timeout;
    std::unique_lock lock(m_state->mutex);
    for (;;) {
        const auto now = Clock::now();
        const std::optional<Clock::time_point> busy = m_state->busyUntil(now, asked);
        if (!busy) {
            return true;
        }
        if (now >= deadline) {
            return false;
        }
        m_state->activity.wait_until(lock, std::min(*busy, deadline));
    }
}

void UnitSimulator::unplug() {
    std::unique_lock lock(m_state->mutex);
    const unsigned passes = m_state->pollPasses;
    // Pulled by hand, the cable stays out until replug().
    m_state->replugDue.reset();
    m_state->hangUp();
    // The thread may be polling the old master, which keeps the line up until poll() returns: wake it
    // and wait for that, so the cable is really out when unplug() returns.
    m_state->wakeThread();
    if (m_state->thread.joinable()) {
        m_state->polled.wait(lock, [&] { return m_state->pollPasses != passes; });
    }
}

bool UnitSimulator::replug() {
    unplug();
    return start();
}

}  // namespace zorvik::sim
