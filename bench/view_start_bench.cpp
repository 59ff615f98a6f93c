#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <vector>

#include "long_recording.h"

using namespace zorvik;
using namespace bench;

namespace {

// The four lines' levels, blank-separated after the sample number, "nan" where the line holds no
// measurement: the rows the review window draws, in a form a general plotting program reads.
bool writeBlankSeparated(const QString& path, const std::vector<RecordedTick>& ticks) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream out(&file);
    for (const RecordedTick& tick : ticks) {
        out << tick.sample;
        for (int line = 0; line < kLineCount; ++line) {
            out << ' ';
            if (tick.lineMeasured(line)) {
                out << tick.levels[line];
            } else {
                out << "nan";
            }
        }
        out << '\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

// From process start to the drawn review window of 10^6 ticks, against awk summing a column of the same
// file and Kst 2 drawing the same four lines of the same rows to a PNG, all three from the page cache and
// on the same offscreen platform, in turn within each iteration.
void BM_ViewStartAgainstAwkAndKst(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("test.csv");
    const QString dat = folder.filePath("test.dat");
    const QString png = folder.filePath("kst.png");
    {
        const std::vector<RecordedTick> ticks = longTest();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !writeRecording(file, longTestFacts(), ticks) ||
            !writeBlankSeparated(dat, ticks)) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZORVIK_QUIT_AFTER_FIRST_PAINT", "1");
    const QStringList view{QStringLiteral(ZORVIK_CONFIGURATOR), QStringLiteral("--view"), path};
    const QStringList kst{QStringLiteral("kst2"),  dat,
                          QStringLiteral("-x"),    QStringLiteral("1"),
                          QStringLiteral("-y"),    QStringLiteral("2"),
                          QStringLiteral("-y"),    QStringLiteral("3"),
                          QStringLiteral("-y"),    QStringLiteral("4"),
                          QStringLiteral("-y"),    QStringLiteral("5"),
                          QStringLiteral("--png"), png};
    // Once each before timing, so that all read from the page cache.
    if (awkSeconds(path) < 0 || secondsToFirstOutput(view) < 0 || runSeconds(kst) < 0 || !QFile::exists(png)) {
        state.SkipWithError("awk, the review window or kst2 failed");
        return;
    }

    double viewTotal = 0;
    double awkTotal = 0;
    double kstTotal = 0;
    for (auto _ : state) {
        const double viewSeconds = secondsToFirstOutput(view);
        const double awk = awkSeconds(path);
        const double kstSeconds = runSeconds(kst);
        if (viewSeconds < 0 || awk < 0 || kstSeconds < 0) {
            state.SkipWithError("awk, the review window or kst2 failed");
            return;
        }
        state.SetIterationTime(viewSeconds);
        viewTotal += viewSeconds;
        awkTotal += awk;
        kstTotal += kstSeconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
    state.counters["view_s"] = viewTotal / iterations;
    state.counters["awk_s"] = awkTotal / iterations;
    state.counters["kst_s"] = kstTotal / iterations;
    state.counters["view_per_awk"] = viewTotal / awkTotal;
    state.counters["view_per_kst"] = viewTotal / kstTotal;
}

BENCHMARK(BM_ViewStartAgainstAwkAndKst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
