/*
 * Runs the simulator program as a child process and checks how it treats --random-faults. A
 * refused value must end it with code 2, one exact line on stderr and nothing on stdout. An
 * accepted one must leave it running, with its port and its fault settings printed, until
 * terminate() ends it with code 0. Each value gets its own QProcess, so no output carries over to
 * the next.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QProcess>
#include <QStringList>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int kRunLimitMs = 10000;
constexpr auto kStartLimit = 10s;

void startUnitSim(QProcess& process, const QStringList& arguments) {
    process.start(QStringLiteral(ZORVIK_UNIT_SIM_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
}

// The lines the program printed on stdout, once it has printed `count` of them.
QStringList firstLines(QProcess& process, int count) {
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (out.count('\n') < count && std::chrono::steady_clock::now() < deadline) {
        process.waitForReadyRead(kRunLimitMs);
        out.append(process.readAllStandardOutput());
    }
    // One read can bring more than `count` lines, and the deadline can leave fewer, so the caller
    // checks the size before indexing.
    return QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(UnitSimOptions, RefusesAFaultProbabilityOutsideZeroToOne) {
    // NaN compares false with both limits, so a check for "below 0 or above 1" alone would let it
    // through.
    const char* const refused[] = {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1.5", "-0.1", "often"};
    for (const char* value : refused) {
        SCOPED_TRACE(value);
        QProcess process;
        startUnitSim(process, {QStringLiteral("--random-faults"), QString::fromLatin1(value)});
        ASSERT_TRUE(process.waitForFinished(kRunLimitMs)) << "it started answering instead";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(
            QString::fromLocal8Bit(process.readAllStandardError()),
            QStringLiteral("zorvik-unit-sim: --random-faults wants a probability from 0 to 1, not '%1'\n")
                .arg(QString::fromLatin1(value)));
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

TEST(UnitSimOptions, TakesAFaultProbabilityFromZeroToOneAndRunsUntilTerminated) {
    const char* const accepted[] = {"0", "0.25", "1"};
    for (const char* value : accepted) {
        SCOPED_TRACE(value);
        QProcess process;
        startUnitSim(process, {QStringLiteral("--random-faults"), QString::fromLatin1(value),
                               QStringLiteral("--seed"), QStringLiteral("7")});
        const QStringList lines = firstLines(process, 2);
        ASSERT_EQ(lines.size(), 2) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("/dev/pts/"))) << lines[0].toStdString();
        EXPECT_EQ(lines[1],
                  QStringLiteral("random faults: probability %1, seed 7").arg(QLatin1String(value)));
        // On Unix this sends SIGTERM. A program that did not handle it would be reported as
        // CrashExit, not as NormalExit with code 0.
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(kRunLimitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
}

}  // namespace
