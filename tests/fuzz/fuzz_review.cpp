/*
 * Writes each input to the same temporary file and opens it twice, once with the plain loader and
 * once as a review window, so that the loader's ticks serve as the expected content. If a window
 * opens, its ticks are compared one by one, then each line's chart is drawn at three ranges. The
 * application and the folder are made once and serve all inputs.
 */
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "recording_reader.h"
#include "review_chart.h"
#include "review_window.h"

// The review window's loading path on arbitrary file contents: a window exactly when the reader keeps a
// tick, holding those ticks with their times on a time axis that never goes back, drawn whole and zoomed
// without a crash; otherwise a reason and no window.
using namespace zorvik;

namespace {

QTemporaryDir* folder = nullptr;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_review: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The platform is chosen when QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive this function.
    static int argc = 1;
    static char name[] = "fuzz_review";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = folder->filePath(QStringLiteral("recording.csv"));
    {
        // The scope closes the file, so buffered bytes reach the disk before it is read by path.
        QFile file(path);
        // Without Truncate a shorter input would keep the tail of the previous one.
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input is written to a file");
        require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                    static_cast<qint64>(size),
                "the whole input is written");
    }
    const Recording read = loadRecordingFile(path);
    const ReviewWindow::Opened opened = ReviewWindow::open(path);
    require(static_cast<bool>(opened.window) == !read.ticks.empty(), "a window exactly when a tick was kept");
    if (!opened.window) {
        require(!opened.error.isEmpty(), "no window says why");
        return 0;
    }
    const ReviewWindow& window = *opened.window;
    const ReviewTicks& ticks = window.ticks();
    require(ticks.count() == static_cast<int>(read.ticks.size()), "the window holds every kept tick");
    for (int i = 0; i < ticks.count(); ++i) {
        const RecordedTick& tick = read.ticks[static_cast<std::size_t>(i)];
        require(ticks.timeMs(i) == tick.timeMs && ticks.utcOffsetMinutes(i) == tick.utcOffsetMinutes,
                "each tick keeps its recorded time and offset");
        require(i == 0 || ticks.axisMs(i) >= ticks.axisMs(i - 1), "the time axis never goes back");
    }
    for (int line = 0; line < kLineCount; ++line) {
        ReviewChart* chart = window.chart(line);
        chart->grab();
        // A copy, so the zooms below are measured from the full range and not from each other.
        const QCPRange whole = chart->xAxis->range();
        require(std::isfinite(whole.lower) && std::isfinite(whole.upper), "the whole recording has a range");
        require(!chart->readoutAt(whole.center()).isEmpty(), "a point under the pointer is read out");
        // The middle third: a range of 0 to 90 becomes 30 to 60.
        chart->xAxis->setRange(whole.lower + whole.size() / 3, whole.upper - whole.size() / 3);
        chart->grab();
        // Wholly past the data: 0 to 90 becomes 180 to 270, so the chart is drawn with no tick in
        // view.
        chart->xAxis->setRange(whole.upper + whole.size(), whole.upper + 2 * whole.size());
        chart->grab();
    }
    return 0;
}
