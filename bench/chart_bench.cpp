/*
 * Times one tick of a four-chart window, for TrendChart and for the same layout in Qt Charts, and
 * also the adding of a point alone. A panel is first filled with synthetic history; the timed loop
 * then calls tick(), which adds a point to both series of each chart and repaints before it
 * returns. The levels depend only on line, sample and period, so repeated runs draw the same data.
 * Paint counts taken around the loop reject a run whose ticks did not paint. The reporter keeps
 * the finished runs by name and derives its ratios from them at the end.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QLineSeries>
#include <QPixmap>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>

#include "tick_marks.h"
#include "trend_chart.h"

namespace {

// Pixels of one chart; two columns and two rows of them fill a window of 560 by 474.
constexpr int kChartWidth = 280;
constexpr int kChartHeight = 237;
constexpr int kLines = 4;

// Where to save what the panels showed after their timed ticks; empty: no screenshots.
QString g_screenshotDir;

// A 12-bit level: a slow sine per line plus noise, the same for a given sample whatever the run.
double measuredLevel(int line, long long sample, long long period) {
    // splitmix64, so that the noise shows no pattern when zoomed in.
    std::uint64_t h =
        (static_cast<std::uint64_t>(sample) * 4 + static_cast<std::uint64_t>(line)) + 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    h ^= h >> 31;
    // The remainder is 0 to 300, so the noise lies between -150 and 150.
    const double noise = static_cast<double>(h % 301) - 150.0;
    const double phase = 2.0 * M_PI * static_cast<double>(sample) / static_cast<double>(period) + line;
    // With these amplitudes the sum stays between 450 and 3550; the clamp takes effect only if
    // they are raised.
    return std::clamp(std::round(2000.0 + 1400.0 * std::sin(phase) + noise), 0.0, 4095.0);
}

double calibrationLevel(int line, long long sample) {
    return 600.0 + 150.0 * line + static_cast<double>((sample / 1000) % 5) * 20.0;
}

// Puts five sine cycles into the filled history: 100000 points give a period of 20000 samples.
// Short histories are held at 200, so the result, a divisor in measuredLevel(), is never zero.
long long periodFor(long long points) {
    return std::max(points, 1000LL) / 5;
}

// The second number in statm counts resident pages, hence the multiplication by the page size. If
// the file cannot be read, the result is 0.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Events handled in one pass can post further ones, as when a layout leads to a paint; the extra
// passes let those through before anything is counted.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// Grabbing renders the widgets again, and PaintCounter sees those paint events too, so call this
// only after the paint counts have been read.
void screenshot(QWidget& window, const QString& name) {
    if (g_screenshotDir.isEmpty()) {
        return;
    }
    QDir().mkpath(g_screenshotDir);
    window.grab().save(QDir(g_screenshotDir).filePath(name));
}

// Counts paint events, to show that a tick draws each chart once.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    long long paints = 0;

protected:
    // Returning false passes the event on, so the watched widget still draws itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The four trend charts at their size on the form.
class TrendPanel {
public:
    // The window is shown and settled here, so that its first layout and paint fall outside the
    // memory and tick measurements.
    TrendPanel() {
        m_window.resize(2 * kChartWidth, 2 * kChartHeight);
        for (int line = 0; line < kLines; ++line) {
            auto* chart = new TrendChart(&m_window);
            chart->setGeometry((line % 2) * kChartWidth, (line / 2) * kChartHeight, kChartWidth,
                               kChartHeight);
            chart->setTitle(QStringLiteral("Линия%1").arg(line + 1));
            chart->installEventFilter(&m_paints);
            m_charts[static_cast<std::size_t>(line)] = chart;
        }
        m_window.show();
        settle();
    }

    // Every measured point added from now on carries `mark`.
    void markEveryPoint(TickMark mark) { m_mark = mark; }

    // Sets the period first, because the levels here and in later ticks depend on it. Samples are
    // numbered from 0 and double as x values, so `points` must fit an int; the counter ends one
    // past the last sample, where tick() continues.
    void fill(long long points) {
        m_period = periodFor(points);
        for (int line = 0; line < kLines; ++line) {
            TrendChart* chart = m_charts[static_cast<std::size_t>(line)];
            for (long long sample = 0; sample < points; ++sample) {
                chart->measuredSeries().Add(measuredLevel(line, sample, m_period), static_cast<int>(sample),
                                            m_mark);
            }
            for (long long sample = 0; sample < points; ++sample) {
                chart->calibrationSeries().Add(calibrationLevel(line, sample), static_cast<int>(sample));
            }
        }
        m_counter = points;
        refreshAll();
    }

    // Centres the x range on the filled history: 1000000 points with a span of 10000 show 495000
    // to 505000. Points from later ticks land far to the right of that range.
    void zoomToMiddle(long long span) {
        const double middle = static_cast<double>(m_counter) / 2;
        for (TrendChart* chart : m_charts) {
            chart->xAxis->setRange(middle - static_cast<double>(span) / 2,
                                   middle + static_cast<double>(span) / 2);
        }
        refreshAll();
    }

    // One test cycle: Series1..4, then Series5..8, then each chart drawn once at its size.
    void tick() {
        for (int line = 0; line < kLines; ++line) {
            m_charts[static_cast<std::size_t>(line)]->measuredSeries().Add(
                measuredLevel(line, m_counter, m_period), static_cast<int>(m_counter), m_mark);
        }
        for (int line = 0; line < kLines; ++line) {
            m_charts[static_cast<std::size_t>(line)]->calibrationSeries().Add(
                calibrationLevel(line, m_counter), static_cast<int>(m_counter));
        }
        // Both series of a tick share one x value, so the counter moves only after the second
        // loop.
        ++m_counter;
        refreshAll();
    }

    std::size_t memoryBytes() const {
        std::size_t bytes = 0;
        for (const TrendChart* chart : m_charts) {
            bytes += chart->measuredSeries().memoryBytes() + chart->calibrationSeries().memoryBytes();
        }
        return bytes;
    }

    long long storedPoints() const {
        long long points = 0;
        for (const TrendChart* chart : m_charts) {
            points += chart->measuredSeries().count() + chart->calibrationSeries().count();
        }
        return points;
    }

    // The first chart stands for all four, since they are filled and zoomed alike.
    int drawnPoints() const { return m_charts[0]->measuredGraph()->dataCount(); }
    long long paints() const { return m_paints.paints; }
    QWidget& window() { return m_window; }

private:
    void refreshAll() {
        for (TrendChart* chart : m_charts) {
            // An immediate refresh paints within the call, so the timed loop contains the drawing
            // itself and not just a request for it.
            chart->refresh(QCustomPlot::rpImmediateRefresh);
        }
        // The redraws the adds scheduled find nothing left to do.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the counter goes before the window. Qt forgets an
    // event filter that has been deleted, so the charts need not be unhooked first.
    QWidget m_window;
    PaintCounter m_paints;
    std::array<TrendChart*, kLines> m_charts{};
    long long m_counter = 0;
    // A nonzero start value keeps measuredLevel() from dividing by zero if tick() runs before
    // fill().
    long long m_period = 1000;
    TickMark m_mark = TickMark::None;
};

// The same four charts done with Qt Charts: a line and a scatter series per chart.
class QtChartsPanel {
public:
    QtChartsPanel() {
        m_window.resize(2 * kChartWidth, 2 * kChartHeight);
        for (int line = 0; line < kLines; ++line) {
            Line& l = m_lines[static_cast<std::size_t>(line)];
            l.measured = new QLineSeries;
            l.measured->setColor(QColor(0xFF, 0x00, 0x00));
            l.calibration = new QScatterSeries;
            l.calibration->setColor(QColor(0x00, 0x80, 0x00));
            l.calibration->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            l.calibration->setMarkerSize(4);
            auto* chart = new QChart;
            chart->setTitle(QStringLiteral("Линия%1").arg(line + 1));
            chart->legend()->hide();
            // The chart takes ownership of the series and, below, of the axes; the pointers in
            // Line merely refer to them.
            chart->addSeries(l.measured);
            chart->addSeries(l.calibration);
            l.x = new QValueAxis;
            l.y = new QValueAxis;
            chart->addAxis(l.x, Qt::AlignBottom);
            chart->addAxis(l.y, Qt::AlignLeft);
            // Both the series and the axis must already belong to the chart when they are
            // attached. Without attaching, the series would not follow the ranges set in
            // updateAxes().
            for (QXYSeries* series :
                 {static_cast<QXYSeries*>(l.measured), static_cast<QXYSeries*>(l.calibration)}) {
                series->attachAxis(l.x);
                series->attachAxis(l.y);
            }
            // The view owns the chart and the window owns the view, so destroying the window frees
            // the whole tree.
            l.view = new QChartView(chart, &m_window);
            l.view->setGeometry((line % 2) * kChartWidth, (line / 2) * kChartHeight, kChartWidth,
                                kChartHeight);
            // A graphics view paints on its viewport, so a filter on the view itself would miss
            // those paint events.
            l.view->viewport()->installEventFilter(&m_paints);
        }
        m_window.show();
        settle();
    }

    void fill(long long points) {
        m_period = periodFor(points);
        for (int line = 0; line < kLines; ++line) {
            Line& l = m_lines[static_cast<std::size_t>(line)];
            QList<QPointF> measured;
            QList<QPointF> calibration;
            measured.reserve(points);
            calibration.reserve(points);
            for (long long sample = 0; sample < points; ++sample) {
                measured.append(QPointF(sample, measuredLevel(line, sample, m_period)));
                calibration.append(QPointF(sample, calibrationLevel(line, sample)));
                widen(l, measured.back().y());
                widen(l, calibration.back().y());
            }
            // Replacing the whole list notifies the chart once; appending point by point would
            // notify it for each one and make filling far slower.
            l.measured->replace(measured);
            l.calibration->replace(calibration);
        }
        m_counter = points;
        updateAxes();
        draw();
    }

    // Keeps the order of TrendPanel::tick(): measured points, calibration points, then axes and
    // drawing, so that the two timings cover comparable work.
    void tick() {
        for (int line = 0; line < kLines; ++line) {
            Line& l = m_lines[static_cast<std::size_t>(line)];
            const double level = measuredLevel(line, m_counter, m_period);
            l.measured->append(static_cast<double>(m_counter), level);
            widen(l, level);
        }
        for (int line = 0; line < kLines; ++line) {
            Line& l = m_lines[static_cast<std::size_t>(line)];
            const double level = calibrationLevel(line, m_counter);
            l.calibration->append(static_cast<double>(m_counter), level);
            widen(l, level);
        }
        ++m_counter;
        updateAxes();
        draw();
    }

    long long paints() const { return m_paints.paints; }
    QWidget& window() { return m_window; }

private:
    struct Line {
        QLineSeries* measured = nullptr;
        QScatterSeries* calibration = nullptr;
        QValueAxis* x = nullptr;
        QValueAxis* y = nullptr;
        QChartView* view = nullptr;
        // The bounds start inverted, so the first level sets both: after 2000, lower and upper are
        // both 2000. From then on they only move apart.
        double lower = 1e300;
        double upper = -1e300;
    };

    // Qt Charts gets the same O(1) running bounds as ours, so only its drawing is compared.
    static void widen(Line& l, double level) {
        l.lower = std::min(l.lower, level);
        l.upper = std::max(l.upper, level);
    }

    void updateAxes() {
        for (Line& l : m_lines) {
            // The counter is one past the last sample: after 1000 points the axis runs from 0 to
            // 999.
            l.x->setRange(0, static_cast<double>(m_counter - 1));
            l.y->setRange(l.lower, l.upper);
        }
    }

    // What returning to the event loop does: the charts lay out again and each view paints once.
    static void draw() { QCoreApplication::processEvents(); }

    QWidget m_window;
    PaintCounter m_paints;
    std::array<Line, kLines> m_lines{};
    long long m_counter = 0;
    long long m_period = 1000;
};

// The first range argument is the number of points per series, the second the zoom span, with 0
// leaving the whole history in view. Resident memory is read on both sides of fill() alone. One
// untimed tick then absorbs first-use costs, and the paint count is read after it, so that the
// check below covers just the timed ticks.
void trendTick(benchmark::State& state, TickMark mark) {
    const long long points = state.range(0);
    const long long zoomSpan = state.range(1);
    TrendPanel panel;
    panel.markEveryPoint(mark);
    const double residentBefore = residentBytes();
    panel.fill(points);
    const double residentAfter = residentBytes();
    if (zoomSpan > 0) {
        panel.zoomToMiddle(zoomSpan);
    }
    panel.tick();
    const long long paintsBefore = panel.paints();

    for (auto _ : state) {
        panel.tick();
    }

    if (panel.drawnPoints() == 0) {
        state.SkipWithError("the measured line was drawn without points");
        return;
    }
    // This is a lower bound: 10 iterations need at least 40 paints. Extra paints pass, but show up
    // in paints_per_tick.
    if (panel.paints() - paintsBefore < kLines * state.iterations()) {
        state.SkipWithError("a tick did not paint every chart");
        return;
    }
    const double stored = static_cast<double>(panel.storedPoints());
    state.counters["bytes_per_point"] = static_cast<double>(panel.memoryBytes()) / stored;
    // Resident memory was read right after fill(), when 4 charts with 2 series each held `points`
    // values. `stored` would not fit here, because it also includes the points added by ticks.
    state.counters["rss_bytes_per_point"] =
        (residentAfter - residentBefore) / static_cast<double>(8 * points);
    state.counters["paints_per_tick"] =
        static_cast<double>(panel.paints() - paintsBefore) / static_cast<double>(state.iterations());
    state.counters["drawn_points"] = panel.drawnPoints();
    // A failed run of 1000000 points zoomed to 100 is saved as trend_1000000_zoom100_failed.png.
    // The library may call a benchmark several times while it settles on an iteration count; each
    // call builds a new panel and overwrites the picture.
    screenshot(panel.window(), QStringLiteral("trend_%1_zoom%2%3.png")
                                   .arg(points)
                                   .arg(zoomSpan)
                                   .arg(mark == TickMark::None ? QString() : QStringLiteral("_failed")));
}

void BM_TrendTick(benchmark::State& state) {
    trendTick(state, TickMark::None);
}

// Every tick failed (a test run with the unit unplugged): the marks must cost pixels, not points.
void BM_FailedTrendTick(benchmark::State& state) {
    trendTick(state, TickMark::Failed);
}

void BM_QtChartsTick(benchmark::State& state) {
    const long long points = state.range(0);
    QtChartsPanel panel;
    // Filling ends with the charts laid out and drawn; at 10^5 points a warm-up tick would cost a minute.
    panel.fill(points);
    const long long paintsBefore = panel.paints();

    for (auto _ : state) {
        panel.tick();
    }

    if (panel.paints() - paintsBefore < kLines * state.iterations()) {
        state.SkipWithError("a tick did not paint every chart");
        return;
    }
    state.counters["paints_per_tick"] =
        static_cast<double>(panel.paints() - paintsBefore) / static_cast<double>(state.iterations());
    screenshot(panel.window(), QStringLiteral("qtcharts_%1.png").arg(points));
}

// Adding alone, on a long and a short history: the cost must not grow with the history.
void BM_SeriesAdd(benchmark::State& state) {
    TrendSeries series;
    const long long points = state.range(0);
    for (long long sample = 0; sample < points; ++sample) {
        // The period is fixed rather than taken from periodFor(), so that both history lengths are
        // fed the same sequence of levels.
        series.Add(measuredLevel(0, sample, 200000), static_cast<int>(sample));
    }
    long long sample = points;
    for (auto _ : state) {
        // The timed body includes computing the level. That work is the same for either length, so
        // the two results can be compared, but neither is the cost of Add() alone.
        series.Add(measuredLevel(0, sample, 200000), static_cast<int>(sample));
        ++sample;
    }
    state.SetItemsProcessed(state.iterations());
}

// FigureReporter looks these runs up by function name, argument names and values. Change one here
// and its line in the summary turns into "not run" unless the lookup changes with it.
BENCHMARK(BM_TrendTick)
    ->ArgNames({"points", "zoom"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 10000})
    ->Args({1000000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FailedTrendTick)
    ->ArgNames({"points", "zoom"})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QtChartsTick)
    ->ArgName("points")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SeriesAdd)->ArgName("points")->Arg(1000)->Arg(1000000)->Unit(benchmark::kNanosecond);

// Prints the usual table, then the figures that matter, computed from the runs of this one invocation.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Runs that ended in an error lack the counters read later, and aggregates such as a
            // mean are not single measurements, so both are left out. Repetitions share a name, so
            // the last one stays.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                m_runs[run.benchmark_name()] = run;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // The closing slash matters: without it zoom:100 would also match zoom:10000.
        // UseRealTime() supplies it by adding "/real_time" to the name.
        const Run* tick3 = find("BM_TrendTick/points:1000/zoom:0/");
        const Run* tick5 = find("BM_TrendTick/points:100000/zoom:0/");
        const Run* tick6 = find("BM_TrendTick/points:1000000/zoom:0/");
        const Run* zoomLod = find("BM_TrendTick/points:1000000/zoom:10000/");
        const Run* zoomReal = find("BM_TrendTick/points:1000000/zoom:100/");
        const Run* qtCharts = find("BM_QtChartsTick/points:100000/");
        std::printf("\nTick = 8 points added, axes updated, 4 charts of %dx%d repainted\n", kChartWidth,
                    kChartHeight);
        printTick("tick at 10^3 points per series", tick3);
        printTick("tick at 10^5 points per series", tick5);
        printTick("tick at 10^6 points per series", tick6);
        printTick("tick at 10^6, zoomed to 10^4 in the middle", zoomLod);
        printTick("tick at 10^6, zoomed to 100 in the middle", zoomReal);
        // A filter on the command line can leave either run out, so a ratio is printed only when
        // both exist.
        if (tick3 && tick6) {
            std::printf("  ratio tick 10^6 / tick 10^3: %.2f (limit 10)\n",
                        seconds(*tick6) / seconds(*tick3));
        }
        // at() throws when a counter is absent; trendTick() sets both in any run that ends without
        // an error.
        if (tick6) {
            std::printf(
                "  bytes per stored point at 10^6: %.2f (limit 48); resident memory grew %.2f per point\n",
                tick6->counters.at("bytes_per_point").value, tick6->counters.at("rss_bytes_per_point").value);
        }
        printTick("Qt Charts tick at 10^5 points per series", qtCharts);
        if (qtCharts && tick5) {
            std::printf("  ratio Qt Charts / ours at 10^5: %.1f\n", seconds(*qtCharts) / seconds(*tick5));
        }
    }

private:
    // Accepts a match only at the start of the name and returns the first in sorted order. The
    // pointer refers into m_runs and stays valid while that entry exists.
    const Run* find(const std::string& prefix) const {
        for (const auto& [name, run] : m_runs) {
            if (name.rfind(prefix, 0) == 0) {
                return &run;
            }
        }
        return nullptr;
    }

    static double seconds(const Run& run) {
        // The accumulated time covers all iterations: 0.5 s over 100 of them is 0.005 s, printed
        // as 5 ms.
        return run.real_accumulated_time / static_cast<double>(run.iterations);
    }

    static void printTick(const char* what, const Run* run) {
        if (run == nullptr) {
            std::printf("  %-46s not run\n", what);
            return;
        }
        std::printf("  %-46s %9.3f ms\n", what, seconds(*run) * 1e3);
    }

    std::map<std::string, Run> m_runs;
};

}  // namespace

int main(int argc, char** argv) {
    // This has to come before QApplication is constructed, which is when the platform plugin is
    // chosen. It lets the charts render on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // --screenshots=DIR is ours; everything else goes to the benchmark library.
    const QByteArray screenshotFlag("--screenshots=");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith(screenshotFlag)) {
            g_screenshotDir = QString::fromLocal8Bit(arg.mid(screenshotFlag.size()));
        } else {
            // Arguments are compacted in place; `kept` never passes `i`, so none is overwritten
            // before it is read. With a screenshot flag followed by one other argument, that
            // argument moves to slot 1 and argc drops from 3 to 2.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Qt removes the options it knows from argv, then Initialize() removes those of the benchmark
    // library. Whatever remains is unrecognized and ends the program with status 1.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
