/*
 * Runs port discovery and the ordering of its candidates against simulated units and bare
 * pseudo-terminals. The fixture's scan() hands a list of ports to a Discovery on the fixture's own
 * link and collects the outcomes from the callback, while outcomes() takes them from the returned
 * result. The tests then compare both with the bytes that reached the far ends, because what a
 * passed-over device was sent matters as much as which port was found. The last test joins the two
 * halves: it lists a device folder, orders what it finds and scans that.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QStringList>
#include <QTemporaryDir>

#include "bare_pty.h"
#include "discovery.h"
#include "open_watch.h"
#include "port_candidates.h"
#include "protocol.h"
#include "unit_simulator.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

class DiscoveryTest : public ::testing::Test {
protected:
    // Clears what an earlier scan in the same test reported, so seen matches the latest result
    // alone.
    ScanResult scan(const QStringList& candidates) {
        seen.clear();
        return Discovery(link, threadSleep).scan(candidates, [this](const PortAttempt& attempt) {
            seen.push_back(attempt.outcome);
        });
    }

    static std::vector<PortOutcome> outcomes(const ScanResult& result) {
        std::vector<PortOutcome> all;
        for (const PortAttempt& attempt : result.attempts) {
            all.push_back(attempt.outcome);
        }
        return all;
    }

    // The faults go in before start(), so the unit has them when the first greeting arrives. A
    // failed start is recorded with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function
    // that returns a value.
    static std::unique_ptr<sim::UnitSimulator> startUnit(const sim::Faults& faults = {}) {
        auto unit = std::make_unique<sim::UnitSimulator>();
        unit->setFaults(faults);
        EXPECT_TRUE(unit->start()) << unit->errorString().toStdString();
        return unit;
    }

    SerialLink link;
    // Outcomes as they were reported during the scan.
    std::vector<PortOutcome> seen;
};

TEST_F(DiscoveryTest, GreetsEachPortInTurnAndStopsAtTheUnit) {
    BarePty silent;
    sim::Faults wrongAnswer;
    // An answer of 0x00 is still an answer: the outcome is WrongAnswer with the byte kept, unlike
    // the silent port's NoAnswer.
    wrongAnswer.helloAnswer = 0x00;
    auto stranger = startUnit(wrongAnswer);
    auto unit = startUnit();
    auto afterUnit = startUnit();
    // Counts opens as well, since a port opened and closed without a byte sent would leave
    // receivedBytes() empty too.
    OpenWatch afterUnitOpens(afterUnit->portName());

    const ScanResult result =
        scan({silent.portName(), stranger->portName(), unit->portName(), afterUnit->portName()});

    EXPECT_EQ(result.found, unit->portName());
    const std::vector<PortOutcome> expected{PortOutcome::NoAnswer, PortOutcome::WrongAnswer,
                                            PortOutcome::Found};
    EXPECT_EQ(outcomes(result), expected);
    EXPECT_EQ(seen, expected) << "each port is reported as soon as it was tried";
    EXPECT_EQ(result.attempts[1].answer, std::optional<std::uint8_t>(0x00));
    // A port that turns out not to be the unit gets 0x55 and then 0xFA, the release. The unit
    // found gets 0x55 alone, as the link stays on it.
    EXPECT_EQ(silent.takeWritten(), QByteArray("\x55\xFA"));
    EXPECT_EQ(stranger->receivedBytes(), QByteArray("\x55\xFA"));
    EXPECT_EQ(unit->receivedBytes(), QByteArray("\x55"));
    EXPECT_EQ(afterUnitOpens.opens(), 0);
    EXPECT_TRUE(afterUnit->receivedBytes().isEmpty());
    // The link stays open on the unit.
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.portName(), unit->portName());
}

TEST_F(DiscoveryTest, AGreetingAnsweredAfterTheTimeOutIsNoUnit) {
    sim::Faults late;
    // Twice the wait puts the answer a full kHelloWait past the time-out.
    late.helloDelay = 2 * kHelloWait;
    auto unit = startUnit(late);

    const ScanResult result = scan({unit->portName()});

    EXPECT_FALSE(result.found);
    EXPECT_EQ(outcomes(result), std::vector<PortOutcome>{PortOutcome::NoAnswer});
    // The scan can return before the simulator has read the second byte, so wait for both before
    // comparing.
    EXPECT_TRUE(unit->waitForReceived(2, 1s));
    EXPECT_EQ(unit->receivedBytes(), QByteArray("\x55\xFA"));
    EXPECT_FALSE(link.isOpen());
}

// Ports that cannot be opened are passed over, each with the reason a person can act on.
TEST_F(DiscoveryTest, SaysWhyEachPortThatCouldNotBeOpenedWasPassedOver) {
    auto held = startUnit();
    QSerialPort otherProgram(held->portName());
    // Must stay open until the scan is over: this handle is what makes the port Busy.
    ASSERT_TRUE(otherProgram.open(QIODevice::ReadWrite));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Named like a USB adapter, so only a look at the file itself can tell that it is no serial
    // port.
    QFile plainFile(folder.filePath("ttyUSB5"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    auto unit = startUnit();

    const ScanResult result =
        scan({QStringLiteral("/dev/zorvik-no-such-port"), folder.path(), plainFile.fileName(),
              QStringLiteral("/dev/null"), held->portName(), unit->portName()});

    EXPECT_EQ(result.found, unit->portName());
    const std::vector<PortOutcome> expected{PortOutcome::Missing,        PortOutcome::NotASerialPort,
                                            PortOutcome::NotASerialPort, PortOutcome::NotASerialPort,
                                            PortOutcome::Busy,           PortOutcome::Found};
    EXPECT_EQ(outcomes(result), expected);
    EXPECT_TRUE(held->receivedBytes().isEmpty());
}

TEST_F(DiscoveryTest, NoCandidatesTriesNothing) {
    const ScanResult result = scan({});
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.attempts.empty());
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DiscoveryTest, ASecondScanFindsTheUnitAgain) {
    auto unit = startUnit();
    ASSERT_TRUE(scan({unit->portName()}).found);
    // A successful scan leaves the link open; closing it gives the port back for the second scan.
    link.close();
    ASSERT_TRUE(scan({unit->portName()}).found);
    // One greeting per scan, and no 0xFA from the close between them.
    EXPECT_EQ(unit->receivedBytes(), QByteArray("\x55\x55"));
}

struct OrderCase {
    const char* name;
    QList<SystemPort> ports;
    QStringList expected;
};

// Digits compare as numbers: ttyS2 comes before ttyS10, which plain text order would reverse, and
// 010 counts as 10, after 9. The adapter flag outranks the name, so ttyS0 ends up behind ttyUSB1.
TEST(CandidatePorts, UsbAdaptersFirstThenNaturalOrder) {
    const std::vector<OrderCase> cases{
        {"empty", {}, {}},
        {"natural numbers",
         {{"/dev/ttyS10", false}, {"/dev/ttyS2", false}, {"/dev/ttyS1", false}},
         {"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}},
        {"leading zeros", {{"/dev/ttyS010", false}, {"/dev/ttyS9", false}}, {"/dev/ttyS9", "/dev/ttyS010"}},
        {"usb first",
         {{"/dev/ttyS0", false}, {"/dev/ttyUSB1", true}, {"/dev/ttyACM0", true}, {"/dev/ttyUSB0", true}},
         {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(orderCandidatePorts(c.ports), c.expected) << c.name;
    }
}

TEST(CandidatePorts, AtMostTheLimit) {
    QList<SystemPort> ports;
    // Numbers run from 0, so the last name kept is kMaxCandidatePorts - 1 and the eleven after it
    // are dropped.
    for (int i = 0; i < kMaxCandidatePorts + 11; ++i) {
        ports.append({QStringLiteral("/dev/ttyS%1").arg(i), false});
    }
    const QStringList names = orderCandidatePorts(ports);
    ASSERT_EQ(names.size(), kMaxCandidatePorts);
    EXPECT_EQ(names.first(), "/dev/ttyS0");
    EXPECT_EQ(names.last(), QStringLiteral("/dev/ttyS%1").arg(kMaxCandidatePorts - 1));
}

// A device folder as a machine with virtual serial ports has it: links to pseudo-terminals beside
// entries that are not serial ports at all.
TEST_F(DiscoveryTest, FindsTheUnitBehindAVirtualPortTheSystemDoesNotList) {
    auto unit = startUnit();
    BarePty listedPty;
    BarePty virtualPty;
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    const QDir folder(devices.path());
    const auto makeLink = [&](const QString& target, const QString& name) {
        ASSERT_TRUE(QFile::link(target, folder.filePath(name))) << name.toStdString();
    };
    makeLink(unit->portName(), "ttyUSB7");
    makeLink(unit->portName(), "ttyUSB8");  // the same device again
    makeLink(virtualPty.portName(), "ttyV0");
    makeLink(listedPty.portName(), "ttyUSB0");  // the system lists this one already
    makeLink(unit->portName(), "console");      // not a tty* name
    makeLink(folder.filePath("gone"), "ttyBroken");
    makeLink(devices.path(), "ttyFolder");
    for (const char* plainFile : {"ttyUSB3", "tty5"}) {
        QFile file(folder.filePath(plainFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Listed by its real path while the folder holds it as ttyUSB0, so links must be followed to
    // see that they are the same.
    const QList<SystemPort> listed{{listedPty.portName(), false}};
    const QList<SystemPort> found = unlistedDevicePorts(devices.path(), listed);

    QStringList names;
    for (const SystemPort& port : found) {
        names.append(QFileInfo(port.location).fileName() + (port.usbAdapter ? " usb" : ""));
    }
    // Of two links to one device the first name stays. Both targets are pseudo-terminals, so the
    // usb flag can only come from the link's name.
    EXPECT_EQ(names, QStringList({"ttyUSB7 usb", "ttyV0"}));

    // The usb flag puts ttyUSB7 in front, so the scan ends there and the other two terminals
    // receive nothing. The port found is named by its link, not by the link's target.
    const ScanResult result = scan(orderCandidatePorts(listed + found));
    EXPECT_EQ(result.found, folder.filePath("ttyUSB7"));
    EXPECT_EQ(outcomes(result), std::vector<PortOutcome>{PortOutcome::Found});
    EXPECT_TRUE(listedPty.takeWritten().isEmpty());
    EXPECT_TRUE(virtualPty.takeWritten().isEmpty());
}

}  // namespace
