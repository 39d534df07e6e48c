// The time a run's channel moved by the job's own timing, over a real
// pseudo-terminal to pump-simulator, against what the bytes on the line allow:
// completed runs, far limits between whole seconds, STOP at random moments, and
// the lower bounds of an unconfirmed STOP and a failed line. Prints the volume
// each gives next to the simulator's count of the steps its plunger moved.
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

// The job's record lies where the line's bytes and the trial's own moments
// allow, to the millisecond it keeps, however late a busy machine schedules the
// job or the simulator. How far it is from the pump's own step count is a
// figure, printed here and measured by pump-bench-dose.
void expectWithinWhatTheLineAllows(const DoseTrial& run, const char* what, bool lowerBound = false)
{
    ASSERT_TRUE(run.allowedMs);
    const auto [earliest, latest] = *run.allowedMs;
    std::printf("%s: simulator %.3f ul, recorded %.3f ul (%+.4f %%), %lld ms of %.1f to %.1f ms\n", what, run.counted,
                run.dose.microlitres, run.errorPercent(), static_cast<long long>(run.dose.milliseconds), earliest, latest);
    EXPECT_EQ(run.dose.lowerBound, lowerBound);
    const double recorded = double(run.dose.milliseconds);
    EXPECT_GE(recorded, earliest - 1) << "allowed " << earliest << " to " << latest << " ms";
    EXPECT_LE(recorded, latest + 1) << "allowed " << earliest << " to " << latest << " ms";
}

TEST(PtyDoseTest, CompletedRuns)
{
    for (std::uint32_t seconds : {2u, 3u})
        expectWithinWhatTheLineAllows(runOnce({}, seconds), "completed");
}

TEST(PtyDoseTest, FarLimitsBetweenWholeSeconds)
{
    for (double at : {2.37, 3.1416})
        expectWithinWhatTheLineAllows(runOnce({"--start-a-mm", startMmForFarLimitAfter(at)}, 10), "far limit");
}

// Twenty runs stopped at random moments from 3 to 6 s, four at a time, each on
// its simulator. The seed is printed so that a failure can be repeated.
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
            expectWithinWhatTheLineAllows(done, "stop");
            worst = std::max(worst, std::abs(done.errorPercent()));
        }
    }
    std::printf("worst of %zu stops: %.4f %%\n", delays.size(), worst);
}

// The pump leaves out its eleventh acknowledgement, the stop's: the bound
// counts to the stop's send, not the three seconds of waiting after it.
TEST(PtyDoseTest, UnconfirmedStopIsALowerBoundOfWhatMoved)
{
    expectWithinWhatTheLineAllows(runOnce({"--drop-ack", "11"}, 10, 2'345'678us), "stop not confirmed", true);
}

TEST(PtyDoseTest, FailedLineIsALowerBoundOfWhatMoved)
{
    const DoseTrial run = runOnce({"--hang-up-after", "2.5"}, 10);
    std::printf("line failed: simulator %.3f ul, at least %.3f ul\n", run.counted, run.dose.microlitres);
    EXPECT_TRUE(run.dose.lowerBound);
    EXPECT_LE(run.dose.microlitres, run.counted);
}

} // namespace
