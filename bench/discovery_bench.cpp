/*
 * Measures how long a scan takes to get past silent simulated ports to the one that answers, and
 * compares that with the waits the scan cannot avoid. The simulators are started once and outlive
 * the timed loop; the averages are reported as counters beside the library's own timing.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "unit_client.h"
#include "unit_simulator.h"

using namespace zorvik;

namespace {

// What the scan must spend anyway: for every port that opens the settle and greeting waits, and for
// every silent one also the full read time-out of its one reply byte.
double unavoidableMilliseconds(int silentPorts) {
    // The counts are used as plain milliseconds, so these constants have to stay in that unit.
    // With 3 silent ports the sum is 4 settle and greeting waits plus 3 time-outs; with 0 it is a
    // single pair of waits.
    const double perPort = static_cast<double>((kCommandSettle + kHelloWait).count());
    const double timeout = static_cast<double>(replyDeadline(kHelloReplySize).count());
    return (silentPorts + 1) * perPort + silentPorts * timeout;
}

void BM_ScanSilentPortsThenFindTheUnit(benchmark::State& state) {
    const int silentPorts = static_cast<int>(state.range(0));
    sim::Faults silentFault;
    silentFault.silent = true;
    std::vector<std::unique_ptr<sim::UnitSimulator>> silent;
    QStringList candidates;
    for (int i = 0; i < silentPorts; ++i) {
        silent.push_back(std::make_unique<sim::UnitSimulator>());
        silent.back()->setFaults(silentFault);
        if (!silent.back()->start()) {
            state.SkipWithError("no pseudo-terminal for a silent port");
            return;
        }
        candidates.append(silent.back()->portName());
    }
    sim::UnitSimulator unit;
    if (!unit.start()) {
        state.SkipWithError("no pseudo-terminal for the unit");
        return;
    }
    // Added last, so that the scan has to give up on each silent port before it reaches the unit.
    candidates.append(unit.portName());

    double totalMs = 0;
    for (auto _ : state) {
        // A new client for each round, so no connection is carried over from the one before. It is
        // built before the clock starts and stays out of scan_ms.
        UnitClient client(threadSleep);
        QElapsedTimer clock;
        clock.start();
        const ScanResult result = client.find(candidates);
        totalMs += clock.nsecsElapsed() / 1e6;
        if (!result.found) {
            state.SkipWithError("unit not found");
            return;
        }
    }
    const double averageMs = totalMs / static_cast<double>(state.iterations());
    state.counters["scan_ms"] = averageMs;
    state.counters["unavoidable_ms"] = unavoidableMilliseconds(silentPorts);
    // A ratio of 1 would mean that the scan spent nothing beyond its fixed waits.
    state.counters["ratio"] = averageMs / unavoidableMilliseconds(silentPorts);
}

BENCHMARK(BM_ScanSilentPortsThenFindTheUnit)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
