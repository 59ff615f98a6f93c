/*
 * Times writing the test report of the long recording and reports the size of the result. The
 * benchmark records the test in a temporary folder, opens it once in a ReviewWindow, and then
 * writes the report from that same window into a fresh memory buffer on each iteration. Its main
 * creates the QApplication the window needs before any benchmark runs.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "long_recording.h"
#include "review_chart.h"
#include "review_window.h"
#include "test_report.h"

using namespace zorvik;
using namespace bench;

namespace {

// The test report of 10^6 ticks, from a window already open and drawn: the time to paint and write the
// page, and the size of the page, which the charts' thinning per pixel column keeps small.
void BM_ReportOfAMillionTicks(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("test.csv");
    {
        // The inner scope closes the file, which flushes its buffered tail before the window reads
        // it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !writeRecording(file, longTestFacts(), longTest())) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    ReviewWindow::Opened opened = ReviewWindow::open(path);
    if (!opened.window || opened.window->ticks().count() != kLongTestTicks) {
        state.SkipWithError("the recording did not open whole");
        return;
    }
    // Rendering the window once here keeps the cost of a first draw out of the timed iterations.
    opened.window->grab();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer page;
        page.open(QIODevice::WriteOnly);
        QElapsedTimer clock;
        clock.start();
        if (!writeTestReport(*opened.window, page)) {
            state.SkipWithError("the page was not written");
            return;
        }
        // With UseManualTime only this span counts, so setting up the buffer is left out.
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        bytes = page.size();
    }
    state.counters["pdf_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ReportOfAMillionTicks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
