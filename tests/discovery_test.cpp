#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QSerialPort>
#include <QStringList>

#include "bare_pty.h"
#include "discovery.h"
#include "open_watch.h"
#include "port_candidates.h"
#include "protocol.h"
#include "unit_simulator.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

const QString kUnknown = QStringLiteral("Устройство не известно");

class DiscoveryTest : public ::testing::Test {
protected:
    ScanResult scan(const QStringList& candidates) {
        Discovery discovery(link, threadSleep, [this](const QString& line) { log.append(line); });
        return discovery.scan(candidates);
    }

    static std::unique_ptr<sim::UnitSimulator> startUnit(const sim::Faults& faults = {}) {
        auto unit = std::make_unique<sim::UnitSimulator>();
        unit->setFaults(faults);
        EXPECT_TRUE(unit->start()) << unit->errorString().toStdString();
        return unit;
    }

    SerialLink link;
    QStringList log;
};

TEST_F(DiscoveryTest, GreetsEachPortInTurnAndStopsAtTheUnit) {
    BarePty silent;
    sim::Faults wrongAnswer;
    wrongAnswer.helloAnswer = 0x00;
    auto stranger = startUnit(wrongAnswer);
    auto unit = startUnit();
    auto afterUnit = startUnit();
    OpenWatch afterUnitOpens(afterUnit->portName());

    const ScanResult result =
        scan({silent.portName(), stranger->portName(), unit->portName(), afterUnit->portName()});

    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.port, unit->portName());
    EXPECT_EQ(log, QStringList({kUnknown, kUnknown}));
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
    late.helloDelay = 200ms;
    auto unit = startUnit(late);

    const ScanResult result = scan({unit->portName()});

    EXPECT_FALSE(result.found);
    EXPECT_EQ(log, QStringList({kUnknown}));
    EXPECT_TRUE(unit->waitForReceived(2, 1s));
    EXPECT_EQ(unit->receivedBytes(), QByteArray("\x55\xFA"));
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DiscoveryTest, SkipsANameThatCannotBeOpenedSilently) {
    auto unit = startUnit();

    const ScanResult result = scan({QStringLiteral("/dev/zorvik-no-such-port"), unit->portName()});

    EXPECT_TRUE(result.found);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(result.refused.isEmpty());
}

TEST_F(DiscoveryTest, SkipsAPortAnotherProgramHoldsSilently) {
    auto unit = startUnit();
    QSerialPort otherProgram(unit->portName());
    ASSERT_TRUE(otherProgram.open(QIODevice::ReadWrite));

    const ScanResult result = scan({unit->portName()});

    EXPECT_FALSE(result.found);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(result.refused.isEmpty()) << "a held port is not a permission problem";
    EXPECT_TRUE(unit->receivedBytes().isEmpty());
}

TEST_F(DiscoveryTest, NoCandidatesLeavesTheLogAlone) {
    const ScanResult result = scan({});
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DiscoveryTest, ASecondScanFindsTheUnitAgain) {
    auto unit = startUnit();
    ASSERT_TRUE(scan({unit->portName()}).found);
    link.close();
    ASSERT_TRUE(scan({unit->portName()}).found);
    EXPECT_EQ(unit->receivedBytes(), QByteArray("\x55\x55"));
}

struct OrderCase {
    const char* name;
    QList<SystemPort> ports;
    QStringList expected;
};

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

TEST(CandidatePorts, AtMostFortyNine) {
    QList<SystemPort> ports;
    for (int i = 0; i < 60; ++i) {
        ports.append({QStringLiteral("/dev/ttyS%1").arg(i), false});
    }
    const QStringList names = orderCandidatePorts(ports);
    ASSERT_EQ(names.size(), 49);
    EXPECT_EQ(names.first(), "/dev/ttyS0");
    EXPECT_EQ(names.last(), "/dev/ttyS48");
}

}  // namespace
