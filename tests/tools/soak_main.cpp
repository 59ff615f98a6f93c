// Soaks the window against a simulated unit that injects faults at random and prints the figures:
// `zorvik-soak [--exchanges N] [--seed S] [--probability P]`. Exits 1 when any check failed.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "soak_runner.h"

namespace {

// Ends the process with 2, which keeps a bad option value apart from the 1 that main returns for a
// failed check. As it never returns, the code after a call can rely on the value being good.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "zorvik-soak: %s\n", qPrintable(message));
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. A platform already set in the environment is kept, and an empty one counts as
    // unset.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvik-soak"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the configurator's window offscreen against a simulated unit that injects "
                       "faults at random,\nchecks every step against the unit's records and prints the "
                       "figures. Exits 1 when any check failed."));
    parser.addHelpOption();
    const QCommandLineOption exchanges(QStringLiteral("exchanges"),
                                       QStringLiteral("Stop after <n> exchanges (default 100000)."),
                                       QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed for the faults and the steps (default: drawn at random)."), QStringLiteral("s"));
    const QCommandLineOption probability(QStringLiteral("probability"),
                                         QStringLiteral("Chance of a fault per exchange (default 0.05)."),
                                         QStringLiteral("p"), QStringLiteral("0.05"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No progress lines on stderr."));
    parser.addOptions({exchanges, seed, probability, quiet});
    // Does not return for --help or an unknown option: Qt prints its text and ends the process.
    parser.process(app);

    SoakOptions options;
    bool ok = false;
    options.exchanges = parser.value(exchanges).toULongLong(&ok);
    // The default text goes through the same conversion as a typed value. Zero converts well, so
    // it needs its own test.
    if (!ok || options.exchanges == 0) {
        fail(QStringLiteral("--exchanges wants a positive whole number"));
    }
    // Without --seed the field keeps what SoakOptions gave it; converting the missing value would
    // fail instead.
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            fail(QStringLiteral("--seed wants a whole number"));
        }
    }
    options.probability = parser.value(probability).toDouble(&ok);
    // Both ends are allowed: 0 asks for no random faults and 1 for one on every exchange.
    if (!ok || options.probability < 0 || options.probability > 1) {
        fail(QStringLiteral("--probability wants a number from 0 to 1"));
    }
    // With --quiet the callback stays as SoakOptions left it.
    if (!parser.isSet(quiet)) {
        options.progress = [](const SoakFigures& figures) {
            // The casts match the argument types to the format on every platform. Faults are the
            // sum of those that reach the log and those that leave no line there. The count is
            // divided by 1000 in whole numbers, so 2500 prints as 2 s.
            std::fprintf(stderr, "%llu exchanges, %llu faults, %llu wrong values, %lld s\n",
                         static_cast<unsigned long long>(figures.exchanges),
                         static_cast<unsigned long long>(figures.faultsToLog + figures.faultsWithoutLogLine),
                         static_cast<unsigned long long>(figures.wrongValues),
                         static_cast<long long>(figures.duration.count() / 1000));
        };
    }

    const SoakFigures figures = SoakRunner(options).run();
    // Notes and problems go to stderr, so stdout carries the summary alone and can be redirected
    // by itself.
    for (const std::string& note : figures.timingNotes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    for (const std::string& problem : figures.problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    std::printf("%s", figures.summary().c_str());
    // The exit code rests on clean() alone, whatever was printed above.
    return figures.clean() ? 0 : 1;
}
