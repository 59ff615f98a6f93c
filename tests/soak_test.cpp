/*
 * Drives the real window against a simulated unit that injects random faults, and requires each
 * check of the run to come out clean. Both tests fill in SoakOptions, set a fixed seed, run a
 * SoakRunner and pass its figures to expectClean(). The longer run also requires that the faults
 * really occurred, since a run without faults would pass the other checks too easily.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "soak_runner.h"

using zorvik::sim::FaultKind;
using zorvik::sim::faultKindName;
using zorvik::sim::kFaultKindCount;

namespace {

// Enough exchanges for every kind of fault to come up dozens of times, in well under a minute. The seeds
// are fixed so a failure here repeats; zorvik-soak draws fresh ones.
constexpr std::uint64_t kFixedSeed = 20'240'917;
constexpr std::uint64_t kFixedSeedExchanges = 2000;
constexpr std::uint64_t kSecondSeed = 7'340'551;
constexpr std::uint64_t kSecondSeedExchanges = 800;
constexpr double kProbability = 0.1;

void expectClean(const SoakFigures& figures) {
    SCOPED_TRACE("seed " + std::to_string(figures.seed) + "\n" + figures.summary());
    EXPECT_EQ(figures.wrongValues, 0u);
    EXPECT_EQ(figures.faultsLogged, figures.faultsToLog);
    EXPECT_EQ(figures.logMismatches, 0u);
    EXPECT_EQ(figures.stepsOverBound, 0u);
    EXPECT_EQ(figures.writeOfferedWrongly, 0u);
    EXPECT_EQ(figures.unaskedWrites, 0u);
    EXPECT_EQ(figures.unexplainedExchanges, 0u);
    // Whole-number division: 2000 to 2099 exchanges allow 20 moved replies, the same limit clean()
    // applies by multiplying instead.
    EXPECT_LE(figures.timingMovedByMachine, figures.exchanges / 100) << "more than load explains";
    EXPECT_EQ(figures.ticksRecorded, figures.testTicks) << "every tick is in the recordings";
    EXPECT_EQ(figures.recordingFaults, 0u);
    EXPECT_TRUE(figures.clean());
    for (const std::string& problem : figures.problems) {
        ADD_FAILURE() << problem;
    }
}

SoakOptions options(std::uint64_t exchanges) {
    SoakOptions options;
    options.exchanges = exchanges;
    options.probability = kProbability;
    return options;
}

TEST(Soak, AFixedSeedMeetsEveryKindOfFaultAndTheWindowHandlesEachRight) {
    SoakOptions fixed = options(kFixedSeedExchanges);
    fixed.seed = kFixedSeed;
    const SoakFigures figures = SoakRunner(fixed).run();
    expectClean(figures);
    EXPECT_EQ(figures.seed, kFixedSeed);
    // The run checks its count only between steps, and one step can make several exchanges, so it
    // may overshoot the request.
    EXPECT_GE(figures.exchanges, kFixedSeedExchanges);
    // Kind 0 is left out, as in faultsInjected(), because it marks an exchange without a fault.
    for (int kind = 1; kind < kFaultKindCount; ++kind) {
        EXPECT_GT(figures.injected[static_cast<std::size_t>(kind)], 0u) << faultKindName(FaultKind(kind));
    }
    EXPECT_GT(figures.faultsToLog, figures.faultsInjected() / 2);
    EXPECT_GT(figures.unitsBack, 0u) << "a test lost its unit to a pulled cable and took it back";
}

TEST(Soak, ASecondSeedRunsCleanToo) {
    SoakOptions second = options(kSecondSeedExchanges);
    second.seed = kSecondSeed;
    const SoakFigures figures = SoakRunner(second).run();
    expectClean(figures);
    EXPECT_EQ(figures.seed, kSecondSeed);
    EXPECT_GE(figures.exchanges, kSecondSeedExchanges);
}

}  // namespace
