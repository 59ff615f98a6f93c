/*
 * Checks in which order listed COM ports are tried and how the last answered port is kept between
 * scans. The order tests pass plain lists and compare the returned names; the last test goes
 * through a file in the local data folder, so it depends on what is on disk and clears it first.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <vector>

#include "data_folders.h"
#include "last_port.h"
#include "port_candidates.h"

// The order a Windows scan tries the ports the system lists, and the port it remembers for the next scan.
// Pure, so it runs on Linux and, cross-built, under Wine.
using namespace zorvik;

namespace {

// Each entry pairs a device path with its COM name. Only the path tells a Bluetooth port apart.
const ListedComPort kOnBoard{"\\Device\\Serial0", "COM1"};
const ListedComPort kBluetooth{"\\Device\\BthModem0", "COM4"};
const ListedComPort kUsb{"\\Device\\VCP0", "COM12"};
const ListedComPort kProlific{"\\Device\\ProlificSerial0", "COM2"};

TEST(ComPortOrder, LastAnsweredFirstThenByNumberBluetoothLast) {
    struct Case {
        const char* name;
        QList<ListedComPort> listed;
        QString lastAnswered;
        QStringList expected;
    };
    // Without a remembered port, COM4 comes after COM12 despite its lower number, because its path
    // is a Bluetooth one. Having answered last outranks that rule and puts COM4 first. A
    // remembered "com12" yields the listed spelling, COM12.
    const std::vector<Case> cases{
        {"none listed", {}, "COM12", {}},
        {"the USB port that answered last time",
         {kBluetooth, kUsb, kOnBoard},
         "COM12",
         {"COM12", "COM1", "COM4"}},
        {"no port answered before", {kBluetooth, kUsb, kOnBoard}, "", {"COM1", "COM12", "COM4"}},
        {"the last port is no longer listed",
         {kBluetooth, kUsb, kOnBoard},
         "COM7",
         {"COM1", "COM12", "COM4"}},
        {"COM names are not case sensitive",
         {kBluetooth, kUsb, kOnBoard},
         "com12",
         {"COM12", "COM1", "COM4"}},
        {"a Bluetooth port that answered last time",
         {kBluetooth, kUsb, kOnBoard},
         "COM4",
         {"COM4", "COM1", "COM12"}},
        {"numbers, not letters, decide",
         {{"\\Device\\VCP2", "COM10"}, kProlific, kOnBoard, {"\\Device\\VCP1", "COM3"}},
         "",
         {"COM1", "COM2", "COM3", "COM10"}},
        {"COM50 and above",
         {{"\\Device\\VCP1", "COM120"},
          {"\\Device\\VCP0", "COM50"},
          {"\\Device\\BthModem1", "COM51"},
          kProlific},
         "COM120",
         {"COM120", "COM2", "COM50", "COM51"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderComPorts(c.listed, c.lastAnswered), c.expected) << c.name;
    }
}

TEST(ComPortOrder, AtMostTheLimitWithTheLastAnsweredAmongThem) {
    QList<ListedComPort> listed;
    for (int number = 1; number <= kMaxCandidatePorts + 11; ++number) {
        listed.append(
            {QStringLiteral("\\Device\\Serial%1").arg(number - 1), QStringLiteral("COM%1").arg(number)});
    }
    // The remembered port has the highest number, so cutting the list by number alone would drop
    // it. With a limit of 20, for example, 31 ports are listed and the result is COM31, then COM1
    // to COM19.
    const QString last = QStringLiteral("COM%1").arg(kMaxCandidatePorts + 11);
    const QStringList names = orderComPorts(listed, last);
    ASSERT_EQ(names.size(), kMaxCandidatePorts);
    EXPECT_EQ(names.first(), last);
    EXPECT_EQ(names[1], "COM1");
    EXPECT_EQ(names.last(), QStringLiteral("COM%1").arg(kMaxCandidatePorts - 1));
}

TEST(LastAnsweredPort, IsWhatWasRememberedLast) {
    // A file left by an earlier run would fail the first expectation.
    QDir(localDataFolder()).remove(QStringLiteral("last-port.txt"));
    EXPECT_EQ(lastAnsweredPort(), QString()) << "nothing is remembered without the file";
    // COM3 is shorter than COM12, so leftovers of the longer name would show; its repeat checks
    // that remembering the same port again keeps it.
    for (const QString& port : {QStringLiteral("COM12"), QStringLiteral("COM3"), QStringLiteral("COM3")}) {
        rememberAnsweredPort(port);
        EXPECT_EQ(lastAnsweredPort(), port);
    }
}

}  // namespace
