#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "recording_reader.h"

using namespace zorvik;

namespace {

// 58 days of a test at one tick every 5 s.
constexpr int kTicks = 1'000'000;
constexpr std::int64_t kTickMs = 5000;
// 2026-12-14T11:00:05Z.
constexpr std::int64_t kStartMs = 1'797'246'005'000;

// Mostly measured ticks, with now and then each kind of failure, and levels that wander.
std::vector<RecordedTick> longTest() {
    std::vector<RecordedTick> ticks(kTicks);
    LineWords shown{2000, 2100, 2200, 2300};
    for (int i = 0; i < kTicks; ++i) {
        RecordedTick& tick = ticks[i];
        tick.timeMs = kStartMs + kTickMs * i + i % 7;
        tick.sample = i;
        tick.calibration = {static_cast<std::uint16_t>(1900 + i / 10000 % 50), 1985, 2040, 1970};
        if (i % 997 == 3) {
            tick.status = TickStatus::ReceiveError;
        } else if (i % 1009 == 5) {
            tick.status = TickStatus::ChecksumError;
            tick.computedChecksum = static_cast<std::uint8_t>(i);
            tick.receivedChecksum = static_cast<std::uint8_t>(i + 1);
        } else {
            for (int line = 0; line < kLineCount; ++line) {
                shown[line] =
                    static_cast<std::uint16_t>((shown[line] + (i * (line + 3)) % 61 - 30 + 4096) % 4096);
            }
            if (i % 1013 == 7) {
                tick.status = TickStatus::OverLimit;
                tick.overLimitMask = 0b0110;
            }
        }
        tick.levels = shown;
    }
    return ticks;
}

TestFacts longTestFacts() {
    TestFacts facts;
    facts.port = "/dev/ttyUSB0";
    facts.programVersion = "1.0.0";
    return facts;
}

// awk's whole run, started as a shell would start it, its output thrown away; -1 when it failed.
double awkSeconds(const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    char* const argv[] = {const_cast<char*>("awk"), const_cast<char*>("-F,"),
                          const_cast<char*>("{s+=$3} END {print s}"), const_cast<char*>(file.constData()),
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawnp(&pid, "awk", &actions, nullptr, argv, environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? seconds : -1;
}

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
    state.counters["rows"] = kTicks;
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
