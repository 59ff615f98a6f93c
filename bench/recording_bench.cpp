#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "long_recording.h"
#include "recording_reader.h"

using namespace zorvik;
using namespace bench;

namespace {

// The reader against awk summing a column of the same file, both from the page cache: a review window
// should open weeks of a test in about the time awk takes to read it.
void BM_ReadRecordingAgainstAwk(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("test.csv");
    const std::vector<RecordedTick> ticks = longTest();
    QElapsedTimer writing;
    writing.start();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !writeRecording(file, longTestFacts(), ticks)) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    const double writeSeconds = static_cast<double>(writing.nsecsElapsed()) / 1e9;
    // Once each before timing, so that both read from the page cache.
    if (awkSeconds(path) < 0) {
        state.SkipWithError("awk failed");
        return;
    }
    loadRecordingFile(path);

    double readerSeconds = 0;
    double awkTotal = 0;
    double bytesPerRow = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const Recording recording = loadRecordingFile(path);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (recording.ticks != ticks || !recording.summary.issues.empty()) {
            state.SkipWithError("the recording did not read back whole");
            return;
        }
        state.SetIterationTime(seconds);
        readerSeconds += seconds;
        bytesPerRow = static_cast<double>(recording.ticks.capacity() * sizeof(RecordedTick)) /
                      static_cast<double>(recording.ticks.size());
        const double awk = awkSeconds(path);
        if (awk < 0) {
            state.SkipWithError("awk failed");
            return;
        }
        awkTotal += awk;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["rows"] = kLongTestTicks;
    state.counters["write_s"] = writeSeconds;
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
    state.counters["reader_s"] = readerSeconds / iterations;
    state.counters["awk_s"] = awkTotal / iterations;
    state.counters["reader_per_awk"] = readerSeconds / awkTotal;
    state.counters["bytes_per_row"] = bytesPerRow;
}

BENCHMARK(BM_ReadRecordingAgainstAwk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
