// What a run dispensed by the job's own timing and the one volume function,
// against pump-simulator's count of the steps its plunger moved, over a real
// pseudo-terminal: completed runs, far limits between whole seconds, STOP at
// random moments, and the lower bounds of an unconfirmed STOP and a failed line.
// Prints the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <random>

#include "dose_trial.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

DoseTrial runOnce(std::vector<std::string> simulatorOptions, std::uint32_t seconds,
                  std::optional<microseconds> stopAfter = std::nullopt)
{
    DoseTrial trial = runDoseTrial({std::move(simulatorOptions), seconds, stopAfter});
    EXPECT_EQ(trial.failure, "");
    return trial;
}

// Within a permille, and what 10 ms of flow gives for the time the pump process
// may wait to be scheduled after a byte reaches its line (up to 8 ms were seen
// at a load average of 27 on two cores; on an idle machine the errors stay
// under 0.02 %).
void expectWithinAPermille(const DoseTrial& run, const char* what)
{
    constexpr double SCHEDULING_SECONDS = 0.010;
    std::printf("%s: simulator %.3f ul, recorded %.3f ul (%+.4f %%)\n", what, run.counted, run.dose.microlitres,
                run.errorPercent());
    EXPECT_FALSE(run.dose.lowerBound);
    EXPECT_NEAR(run.dose.microlitres, run.counted, 0.001 * run.counted + SCHEDULING_SECONDS * doseTrialFlow());
}

TEST(PtyDoseTest, CompletedRuns)
{
    for (std::uint32_t seconds : {2u, 3u})
        expectWithinAPermille(runOnce({}, seconds), "completed");
}

TEST(PtyDoseTest, FarLimitsBetweenWholeSeconds)
{
    for (double at : {2.37, 3.1416})
        expectWithinAPermille(runOnce({"--start-a-mm", startMmForFarLimitAfter(at)}, 10), "far limit");
}

// Twenty runs stopped at random moments from 3 to 6 s, four at a time, each on
// its simulator. The seed is printed so that a failure can be repeated. The
// pump stops when the STOP reaches it, a scheduling delay after its send.
TEST(PtyDoseTest, StopAtRandomMoments)
{
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(3'000'000, 6'000'000);
    std::vector<microseconds> delays;
    for (int i = 0; i < 20; ++i)
        delays.push_back(microseconds(moment(random)));
    double worst = 0;
    for (std::size_t first = 0; first < delays.size(); first += 4) {
        std::vector<std::future<DoseTrial>> runs;
        for (std::size_t i = first; i < std::min(first + 4, delays.size()); ++i)
            runs.push_back(std::async(std::launch::async, [delay = delays[i]] { return runOnce({}, 8, delay); }));
        for (auto& run : runs) {
            const DoseTrial done = run.get();
            expectWithinAPermille(done, "stop");
            worst = std::max(worst, std::abs(done.errorPercent()));
        }
    }
    std::printf("worst of %zu stops: %.4f %%\n", delays.size(), worst);
}

// The pump leaves out its eleventh acknowledgement, the stop's: the bound
// counts to the stop's send, not the three seconds of waiting after it.
TEST(PtyDoseTest, UnconfirmedStopIsALowerBoundOfWhatMoved)
{
    const DoseTrial run = runOnce({"--drop-ack", "11"}, 10, 2'345'678us);
    std::printf("stop not confirmed: simulator %.3f ul, at least %.3f ul (%+.4f %%)\n", run.counted,
                run.dose.microlitres, run.errorPercent());
    EXPECT_TRUE(run.dose.lowerBound);
    EXPECT_LE(run.dose.microlitres, run.counted);
    EXPECT_NEAR(run.dose.microlitres, run.counted, 0.01 * run.counted);
}

TEST(PtyDoseTest, FailedLineIsALowerBoundOfWhatMoved)
{
    const DoseTrial run = runOnce({"--hang-up-after", "2.5"}, 10);
    std::printf("line failed: simulator %.3f ul, at least %.3f ul\n", run.counted, run.dose.microlitres);
    EXPECT_TRUE(run.dose.lowerBound);
    EXPECT_LE(run.dose.microlitres, run.counted);
}

} // namespace
