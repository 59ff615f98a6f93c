/*
 * Tests the simulator from the far end of its line: the test opens the terminal that the unit
 * offers, sends commands and compares the bytes that come back. The unit works by itself while the
 * test waits, so a test first waits for bytes to be received or for the unit to be idle before it
 * looks at the unit's state. Plain tests use a fixture with the sample values, and the
 * random-fault tests use a line that reopens itself whenever the unit returns under a new name.
 * What the line carried is then compared with the unit's own records.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "protocol.h"
#include "sample_unit.h"
#include "unit_simulator.h"

using namespace std::chrono_literals;
using namespace zorvik;
using namespace sample_unit;
using zorvik::sim::ExchangeRecord;
using zorvik::sim::FaultKind;
using zorvik::sim::Faults;
using zorvik::sim::RandomFaults;
using zorvik::sim::UnitSimulator;
using Clock = std::chrono::steady_clock;

namespace {

// Replies on a pty arrive within microseconds; these bounds only matter when something is wrong.
constexpr std::chrono::milliseconds kReplyWait = 1s;
// How long the line has to stay quiet before we believe nothing (more) is coming.
constexpr std::chrono::milliseconds kQuietWindow = 50ms;
// Bytes sent together arrive within this of the first; a late reply comes far later.
constexpr std::chrono::milliseconds kBurstGap = 10ms;
// Once the unit is idle, whatever it sent is there to be read.
constexpr std::chrono::milliseconds kAlreadyThere = 5ms;
// An upper bound for one read rather than an expected size: reading stops earlier when the time is
// up. It has to be larger than the longest reply, or the rest would count as late.
constexpr std::size_t kBurstSize = 64;

// The configurator's side of the line, in plain POSIX so the simulator is checked on its own.
class Tty {
public:
    explicit Tty(const QString& path) {
        // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
        // O_NONBLOCK leaves all waiting to poll(), so that a time limit always holds. A failed
        // open leaves -1, which isOpen() reports.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios raw{};
        // Raw mode is needed because a terminal otherwise holds input back until a line ends,
        // echoes it, and treats some byte values as control characters, which would damage binary
        // frames.
        if (m_fd >= 0 && ::tcgetattr(m_fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_fd, TCSANOW, &raw);
        }
    }
    ~Tty() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Lent for a direct poll(), read() or write(); the object still closes it.
    int fd() const { return m_fd; }

    // A partial write counts as a failure, just like an error, and the rest is not sent again.
    bool send(const QByteArray& bytes) {
        return ::write(m_fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    }
    bool send(std::uint8_t byte) { return send(QByteArray(1, static_cast<char>(byte))); }

    // Reads until `count` bytes are in or `within` has passed.
    QByteArray read(std::size_t count, std::chrono::milliseconds within = kReplyWait) {
        QByteArray bytes;
        // The deadline is fixed once, so bytes that trickle in do not extend the wait.
        const auto deadline = Clock::now() + within;
        while (static_cast<std::size_t>(bytes.size()) < count) {
            // Rounded up, so 0.3 ms left still means a wait of 1 ms. Rounding down would give 0
            // and end the loop before the time has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd pfd{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[64];
            // Never asks for more than is still missing, so any further bytes stay on the line for
            // the next read.
            const ssize_t got =
                ::read(m_fd, buffer, std::min(sizeof buffer, count - static_cast<std::size_t>(bytes.size())));
            // Zero or an error ends the read, for example when the line is gone. The bytes
            // gathered so far are still returned.
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, got);
        }
        return bytes;
    }

    // Takes one burst of bytes: waits up to `within` for the first, then takes what follows at once.
    QByteArray readBurst(std::chrono::milliseconds within) {
        // Only the first byte may take the full `within`. Once it is there, the rest has 10 ms, so
        // a reply sent later is left for the next read instead of being mixed into this one.
        QByteArray bytes = read(1, within);
        if (!bytes.isEmpty()) {
            bytes.append(read(kBurstSize, kBurstGap));
        }
        return bytes;
    }

    // Sends a command and takes exactly `count` reply bytes, then checks that nothing follows them.
    QByteArray exchange(std::uint8_t command, std::size_t count) {
        if (!send(command)) {
            // A text instead of an empty array, because empty is the correct result for commands
            // without a reply and a failed send would pass unnoticed.
            return QByteArray("send failed");
        }
        QByteArray reply = read(count);
        // A surplus byte is added to the reply, so the caller's comparison fails on it. With a
        // `count` of 0 the read above returns at once and this wait alone checks for silence.
        reply.append(read(1, kQuietWindow));
        return reply;
    }

private:
    int m_fd = -1;
};

class UnitSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit must be started first, since it has no port name before that and the line below
        // is opened by name.
        ASSERT_TRUE(m_unit.start()) << m_unit.errorString().toStdString();
        m_unit.setDrifting(false);
        m_unit.setSettings(sampleSettings());
        m_unit.setCalibration(kSampleCalibration);
        m_unit.setLevels(kSampleLevels);
        m_tty = std::make_unique<Tty>(m_unit.portName());
        ASSERT_TRUE(m_tty->isOpen()) << m_unit.portName().toStdString() << ": " << std::strerror(errno);
    }

    UnitSimulator m_unit;
    // Declared after the unit, so the line is closed before the unit is destroyed.
    std::unique_ptr<Tty> m_tty;
};

TEST(UnitSimulatorStart, StartsAsItsModelWithoutAPort) {
    // Never started, so it must have no port, yet it already shows the same values as a bare
    // model.
    const UnitSimulator fresh;
    const sim::UnitModel model;
    EXPECT_EQ(fresh.settings(), model.settings());
    EXPECT_EQ(fresh.calibration(), model.calibration());
    EXPECT_EQ(fresh.levels(), model.levels());
    EXPECT_EQ(fresh.exchangeCount(), 0u);
    EXPECT_TRUE(fresh.portName().isEmpty());
}

TEST_F(UnitSimulatorTest, AnswersEachCommandWithItsFrame) {
    std::vector<CommandReply> cases = sampleReplies();
    // A second greeting at the end shows that none of the commands before it left the unit waiting
    // for more bytes.
    cases.push_back({"greeting after the rest", CMD_HELLO, hex("58")});
    for (const CommandReply& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_tty->exchange(c.command, static_cast<std::size_t>(c.reply.size())).toHex(' '),
                  c.reply.toHex(' '));
    }
    // Ten bytes for ten commands, each received once and in the order sent, including those that
    // get no answer.
    EXPECT_EQ(m_unit.receivedBytes().toHex(' '), hex("55 15 18 60 19 fa 17 00 ff 55").toHex(' '));
}

TEST_F(UnitSimulatorTest, TakesAWrittenBlockAsSettingsWithoutAnswering) {
    const UnitSettings written = settingsWithEveryCommandByte();
    const QByteArray bytes = settingsBlock(written);

    ASSERT_TRUE(m_tty->send(CMD_WRITE_SETTINGS));
    ASSERT_TRUE(m_tty->send(bytes.left(10)));
    // The write returns before the unit has read the bytes, so the settings may only be checked
    // after this wait. Eleven is the command plus the first ten block bytes.
    ASSERT_TRUE(m_unit.waitForReceived(11, kReplyWait));
    EXPECT_EQ(m_unit.settings(), sampleSettings());
    ASSERT_TRUE(m_tty->send(bytes.mid(10)));
    // The count runs from the start of the test and not from the last wait, so it covers the
    // command and the whole block.
    ASSERT_TRUE(m_unit.waitForReceived(1 + kSettingsBlockSize, kReplyWait));

    EXPECT_EQ(m_unit.settings(), written);
    EXPECT_TRUE(m_tty->read(1, kQuietWindow).isEmpty());
    const QByteArray reply = m_tty->exchange(CMD_READ_SETTINGS, kSettingsReplySize);
    ASSERT_EQ(reply.size(), static_cast<qsizetype>(kSettingsReplySize));
    const SettingsReply decoded = decodeSettingsReply(reinterpret_cast<const std::uint8_t*>(reply.data()));
    EXPECT_EQ(decoded.settings, written);
    EXPECT_EQ(decoded.calibration, kSampleCalibration);
}

TEST_F(UnitSimulatorTest, LateGreetingDoesNotHoldUpOtherReplies) {
    constexpr std::chrono::milliseconds kDelay = 150ms;
    Faults late;
    late.helloDelay = kDelay;
    m_unit.setFaults(late);
    // Taken before the command is sent, so the time measured at the end cannot come out shorter
    // than the delay itself.
    const auto sent = Clock::now();
    ASSERT_TRUE(m_tty->send(CMD_HELLO));
    ASSERT_TRUE(m_tty->send(CMD_LEVEL));
    // Waiting half the delay, 75 ms, proves that the level overtakes the greeting: the level was
    // asked for second and must arrive while the greeting is still held back.
    EXPECT_EQ(m_tty->read(kLevelReplySize, kDelay / 2), hex("0812"));
    EXPECT_EQ(m_tty->read(1, kReplyWait), hex("58"));
    EXPECT_GE(Clock::now() - sent, kDelay);
}

TEST_F(UnitSimulatorTest, RecordsEveryByteWithItsArrivalTime) {
    constexpr std::chrono::milliseconds kGap = 30ms;
    // Taken from the same steady clock the arrival times are compared with; together with `after`
    // it encloses all of them.
    const auto before = Clock::now();
    ASSERT_TRUE(m_tty->send(CMD_MEASURE_DONE));
    ASSERT_TRUE(m_unit.waitForReceived(1, kReplyWait));
    // Does two jobs: it checks that the command gets no answer, and it makes the pause of 30 ms
    // that the arrival times must show.
    EXPECT_TRUE(m_tty->read(1, kGap).isEmpty());
    // Sent in one write, so the two bytes may carry the same time; that is why the order check
    // below allows them to be equal.
    ASSERT_TRUE(m_tty->send(hex("fa7f")));
    ASSERT_TRUE(m_unit.waitForReceived(3, kReplyWait));
    const auto after = Clock::now();

    const std::vector<sim::ReceivedByte> received = m_unit.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].value, CMD_MEASURE_DONE);
    EXPECT_EQ(received[1].value, CMD_RELEASE);
    EXPECT_EQ(received[2].value, 0x7F);
    EXPECT_GE(received[0].at, before);
    EXPECT_GE(received[1].at - received[0].at, kGap);
    EXPECT_LE(received[1].at, received[2].at);
    EXPECT_LE(received[2].at, after);
    EXPECT_EQ(m_unit.receivedBytes(), hex("19fa7f"));

    m_unit.clearReceived();
    EXPECT_TRUE(m_unit.received().empty());
    // Clearing resets the count as well. If the three old bytes still counted, this wait would
    // succeed at once.
    EXPECT_FALSE(m_unit.waitForReceived(1, kQuietWindow));
    ASSERT_TRUE(m_tty->send(CMD_MEASURE_DONE));
    EXPECT_TRUE(m_unit.waitForReceived(1, kReplyWait));
}

TEST_F(UnitSimulatorTest, CalibrationTakesItsTimeThenBecomesTheLevels) {
    constexpr std::chrono::milliseconds kCalibrationTime = 100ms;
    m_unit.setCalibrationTime(kCalibrationTime);
    // The sample calibration as four words, high byte first: 1990, 2005, 2013 and 1977.
    const QByteArray calibrated = hex("07c607d507dd07b9");
    ASSERT_TRUE(m_tty->send(CMD_CALIBRATE));
    // Asked right after the calibration command, well inside its 100 ms, so the old levels are
    // expected. left(8) drops the checksum and keeps the four levels.
    EXPECT_EQ(m_tty->exchange(CMD_MEASURE, kMeasurementFrameSize).left(8), hex("07d007e5081207aa"));
    // Waits 150 ms, longer than the calibration takes, and checks that the unit does not announce
    // the end of it.
    EXPECT_TRUE(m_tty->read(1, kCalibrationTime + kQuietWindow).isEmpty());
    EXPECT_EQ(m_tty->exchange(CMD_MEASURE, kMeasurementFrameSize).left(8), calibrated);
    EXPECT_EQ(m_unit.levels(), kSampleCalibration);
}

TEST_F(UnitSimulatorTest, UnplugTakesTheLineAwayAndReplugBringsANewOne) {
    const QString oldName = m_unit.portName();
    // The delay keeps the greeting waiting inside the unit when the cable comes out, which the
    // check after the replug depends on.
    m_unit.setFaults(withFault([](Faults& f) { f.helloDelay = 50ms; }));
    ASSERT_TRUE(m_tty->send(CMD_HELLO));
    // Without this wait the cable could be pulled before the unit had read the command, and no
    // greeting would be waiting.
    ASSERT_TRUE(m_unit.waitForReceived(1, kReplyWait));
    m_unit.unplug();
    EXPECT_TRUE(m_unit.portName().isEmpty());

    // poll() reports POLLHUP whether it was asked for or not; POLLIN is only there to have a
    // request.
    pollfd pfd{m_tty->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, static_cast<int>(kReplyWait.count())), 1);
    EXPECT_TRUE(pfd.revents & POLLHUP);
    char byte = 0;
    EXPECT_EQ(::read(m_tty->fd(), &byte, 1), 0);
    // Cleared so that the EIO below is sure to come from the write and not from an earlier call.
    errno = 0;
    EXPECT_EQ(::write(m_tty->fd(), "\x55", 1), -1);
    EXPECT_EQ(errno, EIO);

    m_unit.setSettings(sampleSettings());
    ASSERT_TRUE(m_unit.replug()) << m_unit.errorString().toStdString();
    const QString newName = m_unit.portName();
    EXPECT_NE(newName, oldName);  // the old name is still held by our open descriptor
    Tty fresh(newName);
    ASSERT_TRUE(fresh.isOpen());
    // The greeting that was on its way when the cable came out is lost with it.
    EXPECT_TRUE(fresh.read(1, 100ms).isEmpty());
    m_unit.setFaults({});
    EXPECT_EQ(fresh.exchange(CMD_HELLO, kHelloReplySize), hex("58"));
    const QByteArray reply = fresh.exchange(CMD_READ_SETTINGS, kSettingsReplySize);
    ASSERT_EQ(reply.size(), static_cast<qsizetype>(kSettingsReplySize));
    EXPECT_EQ(decodeSettingsReply(reinterpret_cast<const std::uint8_t*>(reply.data())).settings,
              sampleSettings());
    // The list runs on across the replug: one greeting on the old line, then a greeting and a
    // settings command on the new one.
    EXPECT_EQ(m_unit.receivedBytes(), hex("555515"));
}

TEST_F(UnitSimulatorTest, StopsAndStartsAgain) {
    m_unit.stop();
    EXPECT_TRUE(m_unit.portName().isEmpty());
    pollfd pfd{m_tty->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, static_cast<int>(kReplyWait.count())), 1);
    EXPECT_TRUE(pfd.revents & POLLHUP);

    ASSERT_TRUE(m_unit.start());
    // Starting a unit that already runs must succeed too, and the line has to work afterwards.
    ASSERT_TRUE(m_unit.start());
    Tty again(m_unit.portName());
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.exchange(CMD_HELLO, kHelloReplySize), hex("58"));
    // 0x0812 is the highest sample level, so the values set before the stop are still there after
    // the new start.
    EXPECT_EQ(again.exchange(CMD_LEVEL, kLevelReplySize), hex("0812"));
}

TEST_F(UnitSimulatorTest, KeepsAnsweringAfterTheConfiguratorClosesItsSide) {
    // Nothing is replugged here: the same name has to work again after the only descriptor the
    // test held on it was closed.
    const QString name = m_unit.portName();
    m_tty.reset();
    Tty reopened(name);
    ASSERT_TRUE(reopened.isOpen());
    EXPECT_EQ(reopened.exchange(CMD_HELLO, kHelloReplySize), hex("58"));
}

}  // namespace

namespace {

// Short, so a pulled line is back long before the idle wait runs out.
constexpr std::chrono::milliseconds kReplugAfter = 20ms;
constexpr std::chrono::milliseconds kIdleWait = 2s;

// How long the configurator waits for the reply to `command` before it gives up.
std::chrono::milliseconds readTimeout(std::uint8_t command) {
    // Only the greeting gets the additional wait. The rest depends on the reply's length, so a
    // reply counts as late against the limit for its own command.
    return (command == CMD_HELLO ? kHelloWait : 0ms) + replyDeadline(replySize(command));
}

// What the configurator's side of the line saw of one exchange.
struct Seen {
    QByteArray inTime;
    QByteArray late;
};

// A unit with random faults, and a line that follows it to its new name after a pulled cable.
class FaultLine {
public:
    void start(double probability, std::uint64_t seed) {
        // The faults are in place before the line opens, so the very first command can already
        // meet one.
        m_unit.setDrifting(false);
        RandomFaults random;
        random.probability = probability;
        random.seed = seed;
        random.replugAfter = kReplugAfter;
        EXPECT_EQ(m_unit.setRandomFaults(random), seed);
        ASSERT_TRUE(m_unit.start()) << m_unit.errorString().toStdString();
    }

    // Sends `command` and `block` and takes what comes back before and after the configurator's time-out.
    Seen exchange(std::uint8_t command, const QByteArray& block = {}) {
        // Lets a fault from the exchange before run its course. A pulled line has its new name by
        // then, so the comparison below sees it.
        EXPECT_TRUE(m_unit.waitIdle(kIdleWait));
        // The line is opened again only when the name has changed; otherwise the same descriptor
        // is used throughout.
        if (!m_tty || m_ttyName != m_unit.portName()) {
            m_ttyName = m_unit.portName();
            m_tty = std::make_unique<Tty>(m_ttyName);
        }
        EXPECT_TRUE(m_tty->send(QByteArray(1, static_cast<char>(command)) + block));
        Seen seen;
        // A burst that starts before the time-out is what came in time.
        seen.inTime = m_tty->readBurst(readTimeout(command));
        // Idle means that a late reply has gone out, or that a pulled line is back, so a very
        // short read is enough to collect what is left.
        EXPECT_TRUE(m_unit.waitIdle(kIdleWait));
        seen.late = m_tty->read(kBurstSize, kAlreadyThere);
        return seen;
    }

protected:
    UnitSimulator m_unit;
    std::unique_ptr<Tty> m_tty;
    // The name `m_tty` was opened under, kept because the unit only tells its current one.
    QString m_ttyName;
};

// The fixture base is added here, so the line helper itself does not depend on it.
class RandomFaultsTest : public FaultLine, public ::testing::Test {};

TEST(RandomFaults, ADrawnSeedIsReported) {
    UnitSimulator unit;
    RandomFaults random;
    random.probability = 0.25;
    // No seed is given, so the unit must say which one it uses. All three ways of asking must
    // agree, as the run can only be repeated with that number.
    const std::uint64_t seed = unit.setRandomFaults(random);
    EXPECT_EQ(unit.randomFaultSeed(), seed);
    EXPECT_EQ(unit.randomFaults().seed, seed);
    EXPECT_EQ(unit.randomFaults().probability, 0.25);
}

// Every kind shows up, each exchange's record says what the line carried, and the unit is whole again
// after each fault.
TEST_F(RandomFaultsTest, EveryKindComesAndTheRecordsAgreeWithTheLine) {
    constexpr int kMaxExchanges = 150;
    start(1.0, 42);
    // Encoded from the unit's own settings and calibration with status 0, since this unit runs on
    // its defaults and not on the sample values.
    const QByteArray healthyReply = [&] {
        const auto bytes = encodeSettingsReply({m_unit.settings(), 0, m_unit.calibration()});
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), kSettingsReplySize);
    }();
    std::set<FaultKind> seen;
    // Ends as soon as each kind except None has been seen; the limit only matters if one of them
    // fails to turn up.
    for (int i = 0; i < kMaxExchanges && seen.size() < sim::kFaultKindCount - 1; ++i) {
        const QString nameBefore = m_unit.portName();
        const Seen line = exchange(CMD_READ_SETTINGS);
        // Asks for the records from index `i` on. Each round adds one, so exactly the newest must
        // come back.
        const std::vector<ExchangeRecord> records = m_unit.exchanges(static_cast<std::size_t>(i));
        ASSERT_EQ(records.size(), 1u);
        const ExchangeRecord& record = records.front();
        SCOPED_TRACE(faultKindName(record.fault));
        seen.insert(record.fault);
        EXPECT_EQ(record.command, CMD_READ_SETTINGS);
        EXPECT_FALSE(record.scripted);
        EXPECT_EQ(record.pulled, record.fault == FaultKind::Pulled);
        if (record.pulled) {
            // What was on its way when the line went may be lost with it.
            EXPECT_TRUE(record.inTime.startsWith(line.inTime));
            EXPECT_LT(record.inTime.size(), healthyReply.size());
            EXPECT_TRUE(healthyReply.startsWith(record.inTime));
            EXPECT_NE(m_unit.portName(), nameBefore);
            continue;
        }
        EXPECT_EQ(line.inTime.toHex(' '), record.inTime.toHex(' '));
        EXPECT_EQ(line.late.toHex(' '), record.late.toHex(' '));
        // A late reply is filed under `late` and any other under `inTime`; the checks below work
        // on whichever applies.
        const QByteArray& sent = record.fault == FaultKind::Late ? record.late : record.inTime;
        switch (record.fault) {
            case FaultKind::None:
                EXPECT_EQ(sent, healthyReply);
                break;
            case FaultKind::Dropped:
                EXPECT_TRUE(sent.isEmpty());
                break;
            case FaultKind::Late:
                EXPECT_TRUE(record.inTime.isEmpty());
                EXPECT_EQ(sent, healthyReply);
                break;
            case FaultKind::Truncated:
                EXPECT_FALSE(sent.isEmpty());
                // At least one byte and fewer than all, which sets a truncated reply apart from a
                // dropped one and a healthy one.
                EXPECT_TRUE(healthyReply.startsWith(sent) && sent.size() < healthyReply.size());
                break;
            case FaultKind::BitFlip: {
                ASSERT_EQ(sent.size(), healthyReply.size());
                int flipped = 0;
                for (qsizetype b = 0; b < sent.size(); ++b) {
                    // XOR leaves a 1 wherever two bits differ, so counting the ones counts the
                    // flips: 0x55 against 0x54 leaves 0x01, a single flip.
                    flipped += __builtin_popcount(static_cast<std::uint8_t>(sent[b] ^ healthyReply[b]));
                }
                EXPECT_GE(flipped, 1);
                EXPECT_LE(flipped, 3);
                break;
            }
            case FaultKind::StrayByte:
                // The additional byte comes first and the complete healthy reply follows it. Its
                // value is not checked.
                EXPECT_EQ(sent.mid(1), healthyReply);
                break;
            case FaultKind::BadStatus: {
                ASSERT_EQ(sent.size(), healthyReply.size());
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(sent.constData());
                EXPECT_EQ(checkSettingsReply(bytes, kSettingsReplySize), SettingsReplyCheck::BadStatus);
                // Sets the status back to 0 and encodes the reply again. If the result equals the
                // healthy reply, the fault changed nothing else.
                SettingsReply reply = decodeSettingsReply(bytes);
                reply.status = 0;
                const auto healthy = encodeSettingsReply(reply);
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(healthy.data()), kSettingsReplySize),
                          healthyReply)
                    << "only the status differs";
                break;
            }
            // Dealt with before the switch.
            case FaultKind::Pulled:
                break;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(sim::kFaultKindCount - 1)) << "all but none";
}

TEST_F(RandomFaultsTest, ALateReplyComesAfterTheConfiguratorGaveUp) {
    start(1.0, 3);
    for (int i = 0; i < 100; ++i) {
        // The return value is not needed, as the unit's record already tells early bytes from late
        // ones.
        exchange(CMD_LEVEL);
        const ExchangeRecord record = m_unit.exchanges().back();
        if (record.fault == FaultKind::Late) {
            EXPECT_TRUE(record.inTime.isEmpty());
            // Late but complete: both bytes of the level reply arrive.
            EXPECT_EQ(record.late.size(), static_cast<qsizetype>(kLevelReplySize));
            return;
        }
    }
    FAIL() << "no late reply in 100 exchanges";
}

TEST_F(RandomFaultsTest, APulledWriteLeavesTheSettingsAndComesBackUnderANewName) {
    start(1.0, 11);
    const UnitSettings before = m_unit.settings();
    UnitSettings written = before;
    // A default unit has ranges of at least 300, so these small values would be noticed if any of
    // the block were taken over.
    written.range = {1, 2, 3, 4};
    const QString nameBefore = m_unit.portName();

    const Seen line = exchange(CMD_WRITE_SETTINGS, settingsBlock(written));

    EXPECT_TRUE(line.inTime.isEmpty());
    const std::vector<ExchangeRecord> records = m_unit.exchanges();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, CMD_WRITE_SETTINGS);
    EXPECT_EQ(records[0].fault, FaultKind::Pulled);
    EXPECT_TRUE(records[0].pulled);
    EXPECT_EQ(m_unit.settings(), before);
    // Fewer bytes than the command and block together, so the cable came out before the last one.
    EXPECT_LT(m_unit.receivedBytes().size(), static_cast<qsizetype>(1 + kSettingsBlockSize));
    // exchange() waits for the unit to be idle at its end, so the line is already back and has a
    // name here.
    EXPECT_FALSE(m_unit.portName().isEmpty());
    EXPECT_NE(m_unit.portName(), nameBefore);
}

TEST_F(RandomFaultsTest, APulledLineComesBackUnderANewNameThoughNobodyHoldsTheOldOne) {
    constexpr int kMaxExchanges = 100;
    start(1.0, 13);
    for (int i = 0; i < kMaxExchanges; ++i) {
        ASSERT_TRUE(m_unit.waitIdle(kIdleWait));
        const QString before = m_unit.portName();
        {
            // The inner block closes this line before the names are compared. An open descriptor
            // would hold on to the old name and so hide the case meant here.
            Tty line(before);
            ASSERT_TRUE(line.send(CMD_LEVEL));
            // Only gives the unit time to answer; what it sends does not matter.
            line.readBurst(readTimeout(CMD_LEVEL));
        }
        // The replug takes place after the line above is closed or while it closes, so the new
        // name is read only once the unit has settled.
        ASSERT_TRUE(m_unit.waitIdle(kIdleWait));
        if (m_unit.exchanges().back().pulled) {
            EXPECT_FALSE(m_unit.portName().isEmpty());
            EXPECT_NE(m_unit.portName(), before);
            return;
        }
    }
    FAIL() << "no pulled line in " << kMaxExchanges << " exchanges";
}

}  // namespace
