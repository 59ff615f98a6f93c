/*
 * Turns the command line into a configured UnitSimulator, starts it, prints where it can be
 * reached and then sits in Qt's event loop until a signal ends it. Parsing comes first and ends
 * the process on a bad value, so no half-configured unit ever runs. Stdout carries only the port
 * names and the seed line; errors and the byte log go to stderr. The optional byte logger runs on
 * its own thread and shares the unit and an atomic flag with main(), which clears the flag and
 * joins the thread before it stops the unit.
 */
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "unit_simulator.h"

using namespace std::chrono_literals;
using zorvik::sim::Faults;
using zorvik::sim::RandomFaults;
using zorvik::sim::UnitModel;
using zorvik::sim::UnitSimulator;

namespace {

// How often the byte logger looks up from waiting to see whether it should end.
constexpr std::chrono::milliseconds kLogWake = 200ms;
// How often we look whether a pulled cable has come back under a new name.
constexpr std::chrono::milliseconds kPortWatch = 50ms;
// The largest numbers the options take.
constexpr unsigned kMaxMilliseconds = 3'600'000;
constexpr unsigned kMaxLength = 0xFFFF;

// Gives nothing for text that is empty, negative, not a number or above `max`, so callers have one
// failure to handle. "0x1F4" and "500" both give 500; with kMaxMilliseconds as `max`, "3600001"
// gives nothing.
std::optional<unsigned> parseNumber(const QString& text, unsigned max) {
    bool ok = false;
    const unsigned value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? text.mid(2).toUInt(&ok, 16)
                               : text.toUInt(&ok, 10);
    if (!ok || value > max) {
        return std::nullopt;
    }
    return value;
}

// Exit code 2 sets a refused option value apart from the 1 that main() returns when the unit or
// the signalfd cannot be set up. std::exit() does not unwind main()'s locals, so call this only
// while parsing, before the unit and the logger thread exist.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "zorvik-unit-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// Returns only for a good value, since fail() ends the process. An option that was not given has
// no default value here and would be refused too, so callers check isSet() first.
unsigned numberOption(const QCommandLineParser& parser, const QString& name, unsigned max) {
    const std::optional<unsigned> value = parseNumber(parser.value(name), max);
    if (!value) {
        // The user's text goes in last: chained arg() calls search the result of the one before,
        // so a "%2" typed by the user would otherwise be filled in.
        fail(QStringLiteral("--%1 wants a number from 0 to %2, not '%3'")
                 .arg(name)
                 .arg(max)
                 .arg(parser.value(name)));
    }
    return *value;
}

double probabilityOption(const QCommandLineParser& parser, const QString& name) {
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    // toDouble() takes "nan" and "inf"; a NaN would pass the range check and then never inject anything.
    if (!ok || !std::isfinite(value) || value < 0 || value > 1) {
        fail(QStringLiteral("--%1 wants a probability from 0 to 1, not '%2'").arg(name, parser.value(name)));
    }
    return value;
}

// Kept apart from parseNumber() because a seed may use all 64 bits, where that one stops at
// `unsigned`. A number too large for 64 bits is refused, not wrapped.
std::uint64_t seedOption(const QCommandLineParser& parser, const QString& name) {
    bool ok = false;
    const QString text = parser.value(name);
    const std::uint64_t value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                    ? text.mid(2).toULongLong(&ok, 16)
                                    : text.toULongLong(&ok, 10);
    if (!ok) {
        fail(QStringLiteral("--%1 wants a whole number, not '%2'").arg(name, parser.value(name)));
    }
    return value;
}

// Prints every received byte to stderr with its time since `origin`, until `running` turns false.
void logReceivedBytes(const UnitSimulator& unit, std::chrono::steady_clock::time_point origin,
                      const std::atomic<bool>& running) {
    // Counts the bytes already printed, which is also the index of the next one to print.
    std::size_t shown = 0;
    while (running) {
        // Waits for one byte more than has been printed. The timeout bounds how long a cleared
        // `running` can go unnoticed during a quiet spell.
        if (!unit.waitForReceived(shown + 1, kLogWake)) {
            continue;
        }
        // Several bytes may have come in since the last look, so the loop below catches up with
        // all of them: with 5 shown and 9 received it prints indexes 5 to 8 and leaves `shown` at
        // 9.
        const auto bytes = unit.received();
        for (; shown < bytes.size(); ++shown) {
            const std::chrono::duration<double, std::milli> at = bytes[shown].at - origin;
            std::fprintf(stderr, "%12.3f ms  %02x\n", at.count(), bytes[shown].value);
        }
        std::fflush(stderr);
    }
}

// The options' names, as given after "--".
namespace name {
// The option table and the lookups share these constants, so a misspelt name fails to compile
// instead of asking the parser for an option it does not know.
const QString silent = QStringLiteral("silent");
const QString helloAnswer = QStringLiteral("hello-answer");
const QString helloDelay = QStringLiteral("hello-delay");
const QString replyLength = QStringLiteral("reply-length");
const QString status = QStringLiteral("status");
const QString wrongChecksum = QStringLiteral("wrong-checksum");
const QString levelAboveLimit = QStringLiteral("level-above-limit");
const QString keepsOldInterval = QStringLiteral("keep-old-interval");
const QString noDrift = QStringLiteral("no-drift");
const QString calibrationTime = QStringLiteral("calibration-time");
const QString log = QStringLiteral("log");
const QString randomFaults = QStringLiteral("random-faults");
const QString seed = QStringLiteral("seed");
const QString replugAfter = QStringLiteral("replug-after");
}  // namespace name

// Every option with its help; the numbers in the help are those the simulated unit uses.
QList<QCommandLineOption> optionTable() {
    // Pads to two digits, so 10 reads as 0x0a.
    const auto hex = [](unsigned value) {
        return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
    };
    return {
        {name::silent, QStringLiteral("Never answer anything.")},
        {name::helloAnswer,
         QStringLiteral("Answer the greeting with <byte> instead of %1.").arg(hex(zorvik::HELLO_ACK)),
         QStringLiteral("byte")},
        {name::helloDelay, QStringLiteral("Answer the greeting <ms> milliseconds late."),
         QStringLiteral("ms")},
        {name::replyLength, QStringLiteral("Cut every reply but the greeting to <n> bytes."),
         QStringLiteral("n")},
        {name::status, QStringLiteral("Report status <n> in every settings reply."), QStringLiteral("n")},
        {name::wrongChecksum, QStringLiteral("Send measurements with a checksum one too high.")},
        {name::levelAboveLimit,
         QStringLiteral("Report %1 on line 1 in every measurement.").arg(zorvik::sim::kAboveLimitLevel)},
        {name::keepsOldInterval,
         QStringLiteral("Take written settings but keep the old measurement interval.")},
        {name::noDrift, QStringLiteral("Keep the levels still instead of letting them wander.")},
        {name::calibrationTime,
         QStringLiteral("A calibration takes <ms> milliseconds (default %1).")
             .arg(UnitModel::kDefaultCalibrationTime.count()),
         QStringLiteral("ms")},
        {name::log, QStringLiteral("Print every received byte (hex, ms since start) to stderr.")},
        {name::randomFaults,
         QStringLiteral("Give each exchange a fault with probability <p> (0 to 1): a dropped, late, cut, "
                        "bit-flipped reply, a stray byte before it, a bad settings status, or the cable "
                        "pulled halfway (it comes back under a new name)."),
         QStringLiteral("p")},
        {name::seed, QStringLiteral("Seed for --random-faults (default: drawn at random, then printed)."),
         QStringLiteral("n")},
        {name::replugAfter,
         QStringLiteral("A cable pulled by --random-faults comes back after <ms> (default %1).")
             .arg(RandomFaults{}.replugAfter.count()),
         QStringLiteral("ms")},
    };
}

// What the command line asks of the simulated unit.
struct SimOptions {
    Faults faults;
    bool drifting = true;
    // Empty leaves the unit's own default in place.
    std::optional<std::chrono::milliseconds> calibrationTime;
    // Empty means no random faults at all, which also keeps the seed line and the port watch off.
    std::optional<RandomFaults> random;
    bool log = false;
};

// Starts from the healthy defaults and changes only what was asked for. The value options need
// their isSet() check, because numberOption() would end the program over an absent one.
Faults faultsFrom(const QCommandLineParser& parser) {
    Faults faults;
    faults.silent = parser.isSet(name::silent);
    if (parser.isSet(name::helloAnswer)) {
        faults.helloAnswer =
            static_cast<std::uint8_t>(numberOption(parser, name::helloAnswer, zorvik::kMaxByte));
    }
    if (parser.isSet(name::helloDelay)) {
        faults.helloDelay =
            std::chrono::milliseconds(numberOption(parser, name::helloDelay, kMaxMilliseconds));
    }
    // A length of 0 differs from leaving the option out: it cuts the replies to nothing, while an
    // unset length leaves them whole.
    if (parser.isSet(name::replyLength)) {
        faults.replyLength = numberOption(parser, name::replyLength, kMaxLength);
    }
    if (parser.isSet(name::status)) {
        faults.settingsStatus =
            static_cast<std::uint8_t>(numberOption(parser, name::status, zorvik::kMaxByte));
    }
    faults.wrongChecksum = parser.isSet(name::wrongChecksum);
    faults.levelAboveLimit = parser.isSet(name::levelAboveLimit);
    faults.keepsOldInterval = parser.isSet(name::keepsOldInterval);
    return faults;
}

// --seed or --replug-after alone is refused rather than ignored, so nobody takes a run without
// random faults for a seeded one.
std::optional<RandomFaults> randomFaultsFrom(const QCommandLineParser& parser) {
    if (!parser.isSet(name::randomFaults)) {
        if (parser.isSet(name::seed) || parser.isSet(name::replugAfter)) {
            fail(QStringLiteral("--seed and --replug-after go with --random-faults"));
        }
        return std::nullopt;
    }
    // Fields without an option keep RandomFaults' defaults. The seed really used is known only
    // once setRandomFaults() returns it in main().
    RandomFaults random;
    random.probability = probabilityOption(parser, name::randomFaults);
    if (parser.isSet(name::seed)) {
        random.seed = seedOption(parser, name::seed);
    }
    if (parser.isSet(name::replugAfter)) {
        random.replugAfter =
            std::chrono::milliseconds(numberOption(parser, name::replugAfter, kMaxMilliseconds));
    }
    return random;
}

SimOptions parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated monitoring unit behind a pseudo-terminal. Prints the terminal's path on "
                       "the first line,\n"
                       "then answers on it until SIGINT or SIGTERM. Numbers may be decimal or hex with 0x.\n"
                       "With --random-faults it prints the seed next, and the new path whenever a pulled "
                       "cable comes back."));
    parser.addHelpOption();
    parser.addOptions(optionTable());
    // Handles --help and unknown options itself and ends the program there, so the code below sees
    // only options from the table.
    parser.process(app);
    // The parser accepts stray words without complaint, so they are turned down here; a forgotten
    // "--" would otherwise go unnoticed.
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    SimOptions options;
    options.faults = faultsFrom(parser);
    options.drifting = !parser.isSet(name::noDrift);
    if (parser.isSet(name::calibrationTime)) {
        options.calibrationTime =
            std::chrono::milliseconds(numberOption(parser, name::calibrationTime, kMaxMilliseconds));
    }
    options.random = randomFaultsFrom(parser);
    options.log = parser.isSet(name::log);
    return options;
}

// Prints the port's new name whenever a pulled cable comes back under one.
void watchPortName(QTimer& timer, const UnitSimulator& unit) {
    // The lambda owns `shown`, hence `mutable`, and starts it at the current name because main()
    // has already printed that one. It holds `unit` by reference, so the unit must outlive the
    // timer.
    QObject::connect(&timer, &QTimer::timeout, [&unit, shown = unit.portName()]() mutable {
        const QString name = unit.portName();
        if (!name.isEmpty() && name != shown) {
            std::printf("%s\n", qPrintable(name));
            std::fflush(stdout);
        }
        // While the cable is out the name is empty. `shown` then keeps the last real name, so only
        // a different one counts as new.
        if (!name.isEmpty()) {
            shown = name;
        }
    });
    timer.start(kPortWatch);
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM are read from a signalfd, so they are blocked before any thread exists.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    // Threads inherit this mask. One started without it could take the signal itself, and the
    // default action would kill the process before the orderly stop at the end of main().
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvik-unit-sim"));
    const SimOptions options = parseOptions(app);

    // Everything is set before start(), so the first byte to arrive already meets the behaviour
    // asked for.
    UnitSimulator unit;
    unit.setFaults(options.faults);
    unit.setDrifting(options.drifting);
    if (options.calibrationTime) {
        unit.setCalibrationTime(*options.calibrationTime);
    }
    // The 0 is only a filler: the seed is printed just when random faults are on.
    const std::uint64_t seedInUse = options.random ? unit.setRandomFaults(*options.random) : 0;
    // Taken before the unit starts, so no logged byte can have a negative time.
    const auto origin = std::chrono::steady_clock::now();
    if (!unit.start()) {
        std::fprintf(stderr, "zorvik-unit-sim: %s\n", qPrintable(unit.errorString()));
        return 1;
    }
    // Must stay the first line on stdout, as the help text promises; a script can read it to learn
    // which port to open.
    std::printf("%s\n", qPrintable(unit.portName()));
    QTimer portWatch;
    if (options.random) {
        std::printf("random faults: probability %g, seed %llu\n", options.random->probability,
                    static_cast<unsigned long long>(seedInUse));
        // Only random faults pull the cable in this program, so without them the name cannot
        // change and needs no watching.
        watchPortName(portWatch, unit);
    }
    // Stdout is fully buffered when it is a pipe. Without the flush a waiting script would not see
    // the path while the event loop runs.
    std::fflush(stdout);

    const int signalFd = ::signalfd(-1, &quitSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("zorvik-unit-sim: signalfd");
        return 1;
    }
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    // The descriptor turns readable when a blocked signal is pending. Which of the two it was does
    // not matter, so it is never read.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    std::atomic<bool> logging = options.log;
    std::thread logger;
    if (logging) {
        // std::thread copies its arguments, so the unit and the flag go in through std::cref. Both
        // must live until the join below.
        logger = std::thread(logReceivedBytes, std::cref(unit), origin, std::cref(logging));
    }

    const int exitCode = QCoreApplication::exec();
    // The flag is cleared before the join, or the logger would never end. A waiting logger notices
    // within about kLogWake, so quitting can take some 200 ms longer with --log.
    logging = false;
    if (logger.joinable()) {
        logger.join();
    }
    // Comes after the join, as the logger calls into the unit until then.
    unit.stop();
    ::close(signalFd);
    return exitCode;
}
