#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "long_recording.h"
#include "review_chart.h"
#include "review_summary.h"
#include "review_window.h"
#include "test_report.h"

using namespace zorvik;
using namespace bench;

namespace {

constexpr int kRedraws = 20;
// Each redraw shows a tenth of the test, a hundredth further on than the one before.
constexpr double kZoomedShare = 0.1;
constexpr double kPanShare = 0.01;

double secondsSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Mean time of a redraw of `chart` zoomed onto a tenth of `whole` and panned along it.
double zoomPanSeconds(TrendChart& chart, const QCPRange& whole) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRedraws; ++i) {
        const double lower = whole.lower + whole.size() * (0.3 + kPanShare * i);
        chart.xAxis->setRange(lower, lower + whole.size() * kZoomedShare);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    return secondsSince(clock) / kRedraws;
}

// The review window against awk summing a column of the same file, both from the page cache: open and
// first draw of 10^6 ticks; then the memory each tick costs and a zoomed redraw against a live chart's.
void BM_ReviewWindowAgainstAwk(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("test.csv");
    const std::vector<RecordedTick> ticks = longTest();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !writeRecording(file, longTestFacts(), ticks)) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    if (awkSeconds(path) < 0) {
        state.SkipWithError("awk failed");
        return;
    }
    ReviewWindow::open(path);

    double openSeconds = 0;
    double awkTotal = 0;
    double bytesPerTick = 0;
    double reviewRedraw = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ReviewWindow::Opened opened = ReviewWindow::open(path);
        if (!opened.window || opened.window->ticks().count() != kLongTestTicks) {
            state.SkipWithError("the recording did not open whole");
            return;
        }
        opened.window->grab();
        const double seconds = secondsSince(clock);
        state.SetIterationTime(seconds);
        openSeconds += seconds;
        bytesPerTick = static_cast<double>(opened.window->memoryBytes()) / kLongTestTicks;
        ReviewChart& chart = *opened.window->chart(0);
        reviewRedraw = zoomPanSeconds(chart, chart.xAxis->range());
        const double awk = awkSeconds(path);
        if (awk < 0) {
            state.SkipWithError("awk failed");
            return;
        }
        awkTotal += awk;
    }

    // The live chart of the same size holding the same levels.
    TrendChart live;
    live.resize(ReviewWindow::open(path).window->chart(0)->size());
    for (const RecordedTick& tick : ticks) {
        live.measuredSeries().Add(tick.levels[0], tick.sample);
        live.calibrationSeries().Add(tick.calibration[0], tick.sample);
    }
    live.refresh(QCustomPlot::rpImmediateRefresh);
    const double liveRedraw = zoomPanSeconds(live, live.xAxis->range());

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ticks"] = kLongTestTicks;
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
    state.counters["open_draw_s"] = openSeconds / iterations;
    state.counters["awk_s"] = awkTotal / iterations;
    state.counters["open_per_awk"] = openSeconds / awkTotal;
    state.counters["bytes_per_tick"] = bytesPerTick;
    state.counters["review_redraw_ms"] = reviewRedraw * 1e3;
    state.counters["live_redraw_ms"] = liveRedraw * 1e3;
}

BENCHMARK(BM_ReviewWindowAgainstAwk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The long test recorded in `folder` and open in the review window; none, with the benchmark skipped, when
// it could not be.
std::unique_ptr<ReviewWindow> openLongTest(const QTemporaryDir& folder, benchmark::State& state) {
    const QString path = folder.filePath("test.csv");
    if (!writeLongTest(path)) {
        state.SkipWithError("cannot write the recording");
        return nullptr;
    }
    ReviewWindow::Opened opened = ReviewWindow::open(path);
    if (!opened.window || opened.window->ticks().count() != kLongTestTicks) {
        state.SkipWithError("the recording did not open whole");
        return nullptr;
    }
    return std::move(opened.window);
}

// The summary under the charts over 10^6 ticks, recomputed as the view changes: the whole recording, as
// after a double click, and a tenth of it, as when zoomed in and panned.
void BM_SummaryOfAMillionTicks(benchmark::State& state) {
    QTemporaryDir folder;
    const std::unique_ptr<ReviewWindow> window = openLongTest(folder, state);
    if (!window) {
        return;
    }
    const ReviewTicks& ticks = window->ticks();
    ReviewSummary& summary = *window->summary();
    const double first = ticks.keyAt(0);
    const double last = ticks.keyAt(ticks.count() - 1);
    double wholeSeconds = 0;
    double tenthSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        summary.showBetween(first, last);
        const double whole = secondsSince(clock);
        clock.restart();
        const double lower = first + (last - first) * 0.3;
        summary.showBetween(lower, lower + (last - first) * kZoomedShare);
        const double tenth = secondsSince(clock);
        state.SetIterationTime(whole);
        wholeSeconds += whole;
        tenthSeconds += tenth;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["whole_ms"] = wholeSeconds / iterations * 1e3;
    state.counters["tenth_ms"] = tenthSeconds / iterations * 1e3;
}

BENCHMARK(BM_SummaryOfAMillionTicks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The test report of 10^6 ticks, from a window already open and drawn: the time to paint and write the
// page, and the size of the page, which the charts' thinning per pixel column keeps small.
void BM_ReportOfAMillionTicks(benchmark::State& state) {
    QTemporaryDir folder;
    const std::unique_ptr<ReviewWindow> window = openLongTest(folder, state);
    if (!window) {
        return;
    }
    window->grab();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer page;
        page.open(QIODevice::WriteOnly);
        QElapsedTimer clock;
        clock.start();
        if (!writeTestReport(*window, page)) {
            state.SkipWithError("the page was not written");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        bytes = page.size();
    }
    state.counters["pdf_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ReportOfAMillionTicks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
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
