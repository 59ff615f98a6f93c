#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "unit_simulator.h"

struct SoakFigures {
    std::uint64_t seed = 0;
    std::uint64_t steps = 0;
    std::uint64_t exchanges = 0;
    std::map<std::uint8_t, std::uint64_t> exchangesByCommand;
    // Exchanges by the fault they got; [FaultKind::None] counts the healthy ones.
    std::array<std::uint64_t, zorvik::sim::kFaultKindCount> injected{};
    // Faults whose exchange the log must report, and how many of those it reported with the right text.
    std::uint64_t faultsToLog = 0;
    std::uint64_t faultsLogged = 0;
    // Faults the window rightly passes over without a log line: level polls, exchanges while it looks for a
    // lost unit, bit flips no check can see, a pulled cable during a write the port had already taken.
    std::uint64_t faultsWithoutLogLine = 0;
    // Steps whose log differs from what their exchanges call for.
    std::uint64_t logMismatches = 0;
    // Levels shown or plotted, and level readouts, that no accepted reply carried.
    std::uint64_t wrongValues = 0;
    // Steps after which "Запись" was enabled although the last settings read was not accepted.
    std::uint64_t writeOfferedWrongly = 0;
    // Settings writes the unit got outside a "Запись" step.
    std::uint64_t unaskedWrites = 0;
    // Exchanges the window's handlers had no reason to make.
    std::uint64_t unexplainedExchanges = 0;
    std::uint64_t stepsOverBound = 0;
    // Exchanges whose bytes the machine delivered on the other side of the window's read time-out than
    // the unit sent them (a loaded machine can hold a reply up past 10 ms): the step matched only with
    // that exchange's reply taken as missing, or its late bytes as in time. More than 1 in 100 exchanges
    // is not load any more but a window that drops replies, and fails the run.
    std::uint64_t timingMovedByMachine = 0;
    // Tests that lost their unit to a pulled cable, and units the test took back.
    std::uint64_t unitsLost = 0;
    std::uint64_t unitsBack = 0;
    // Test ticks the window took, and the rows its recordings hold; recordings whose rows are not every
    // tick in order, or that the reader finds fault with.
    std::uint64_t testTicks = 0;
    std::uint64_t ticksRecorded = 0;
    std::uint64_t recordingFaults = 0;
    // The longest step as a share of its bound.
    double worstBoundShare = 0;
    std::uint64_t waitsRequested = 0;
    std::chrono::milliseconds waitRequestedTotal{0};
    std::chrono::milliseconds duration{0};
    // The first problems found, each with its step and what the exchanges were.
    std::vector<std::string> problems;
    // The first exchanges counted in timingMovedByMachine, described.
    std::vector<std::string> timingNotes;

    std::uint64_t faultsInjected() const;
    // Every check held, and nothing kept the run from its end.
    bool clean() const;
    // The figures, one per line, as the soak tool prints them.
    std::string summary() const;
};

struct SoakOptions {
    // The run ends once the unit has seen this many exchanges.
    std::uint64_t exchanges = 100'000;
    // Drawn from std::random_device when not given; the figures report it.
    std::optional<std::uint64_t> seed;
    double probability = 0.05;
    std::chrono::milliseconds replugAfter{20};
    // Called every `progressEvery` steps with the figures so far.
    std::function<void(const SoakFigures&)> progress;
    std::uint64_t progressEvery = 1000;
};

// Drives one window, offscreen, against a simulated unit that injects faults at random, step by step as
// an operator and the window's timers would, and checks after every step, from the unit's records of
// what it sent, what the window showed, logged and wrote.
class SoakRunner {
public:
    explicit SoakRunner(SoakOptions options);
    ~SoakRunner();
    SoakRunner(const SoakRunner&) = delete;
    SoakRunner& operator=(const SoakRunner&) = delete;

    SoakFigures run();

private:
    class Session;
    SoakOptions m_options;
};
