// pump-run's run history against pump-simulator on pseudo-terminals: killed at
// random moments, two at once, and with a history it cannot write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "child_program.h"
#include "scratch_folder.h"
#include "simulator_process.h"
#include "whole_history.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// pump-run as a child with the scratch folder as its XDG_DATA_HOME, its
// standard error in a file; `shell` runs it through sh -c with that text
// before it (a ulimit).
pid_t startPumpRun(const ScratchFolder& scratch, const std::string& port, const std::string& program,
                   const std::string& errPath, const std::string& shell = {})
{
    std::vector<std::string> args{PUMP_RUN_PATH, "--port", port, program};
    if (!shell.empty())
        args = {"/bin/sh", "-c", shell + "; exec \"$0\" --port \"$1\" \"$2\"", PUMP_RUN_PATH, port, program};
    return startProgram(args, {"XDG_DATA_HOME=" + scratch.folder}, "/dev/null", errPath);
}

// Two loops, each killing pump-run on its own simulator at random moments of
// its run (sped up twenty times: a 2 s run lasts 100 ms), write one history.
// Every line stays whole, the chain holds, and each killed job shows as
// interrupted with lower bounds only.
TEST(PumpRunHistoryTest, KilledAtRandomMoments)
{
    constexpr int KILLS_PER_LOOP = 100;
    ScratchFolder scratch;
    const std::string program = scratch.program("2");
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::atomic<int> kills = 0;
    const auto loop = [&](unsigned loopSeed, const std::string& errPath) {
        // A plunger long enough for every run: a far limit would end each run at once.
        SimulatorProcess simulator({"--speed", "20", "--stroke-mm", "1000"});
        ASSERT_FALSE(simulator.devicePath().empty());
        std::mt19937 random(loopSeed);
        std::uniform_int_distribution<int> moment(0, 250);
        for (int i = 0; i < KILLS_PER_LOOP; ++i) {
            const pid_t pid = startPumpRun(scratch, simulator.devicePath(), program, errPath);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(milliseconds(moment(random)));
            if (kill(pid, SIGKILL) == 0)
                ++kills;
            exitStatusOf(pid);
            std::this_thread::sleep_for(120ms);  // the simulator's run ends before the next
        }
    };
    std::thread other(loop, seed + 1, scratch.folder + "/err-2.txt");
    loop(seed, scratch.folder + "/err-1.txt");
    other.join();

    HistoryReader reader = readWholeHistory(scratch.historyPath());
    const int interrupted = expectInterruptedJobsBounded(reader);
    std::printf("%d kills, %zu jobs in the history, %d interrupted, %lld lines\n", kills.load(), reader.jobs().size(),
                interrupted, static_cast<long long>(reader.lineCount()));
    EXPECT_GE(kills.load(), 2 * KILLS_PER_LOOP - 10);
    EXPECT_GT(interrupted, 0);
}

// Two runs on two simulators at the same moment: both jobs whole, one chain.
TEST(PumpRunHistoryTest, TwoAtOnce)
{
    ScratchFolder scratch;
    SimulatorProcess first({"--speed", "5"});
    SimulatorProcess second({"--speed", "5"});
    const std::string program = scratch.program("3");
    const pid_t a = startPumpRun(scratch, first.devicePath(), program, scratch.folder + "/err-a.txt");
    const pid_t b = startPumpRun(scratch, second.devicePath(), program, scratch.folder + "/err-b.txt");
    EXPECT_EQ(exitStatusOf(a), 0);
    EXPECT_EQ(exitStatusOf(b), 0);
    HistoryReader reader = readWholeHistory(scratch.historyPath());
    ASSERT_EQ(reader.jobs().size(), 2u);
    for (const JobSummary& job : reader.jobs()) {
        EXPECT_EQ(job.outcomeText(), "completed");
        ASSERT_TRUE(job.dispensed[0]);
        EXPECT_FALSE(job.dispensed[0]->lowerBound);
    }
}

struct UnwritableCase {
    std::string name;
    std::function<void(const ScratchFolder&)> prepare;
    std::string shell;  // run through sh -c with this first
};

class UnwritableHistory : public testing::TestWithParam<UnwritableCase> {};

// The run completes and its exit status says so; the reason is printed once.
TEST_P(UnwritableHistory, RunGoesOnAndSaysWhyOnce)
{
    ScratchFolder scratch;
    GetParam().prepare(scratch);
    SimulatorProcess simulator({"--speed", "10"});
    const std::string errPath = scratch.folder + "/err.txt";
    const pid_t pid = startPumpRun(scratch, simulator.devicePath(), scratch.program("2"), errPath, GetParam().shell);
    const int status = exitStatusOf(pid);
    const std::string errors = readAll(errPath);
    EXPECT_EQ(status, 0) << errors;
    const std::string reason = "Could not write the run history";
    const auto first = errors.find(reason);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(reason, first + 1), std::string::npos) << errors;
}

const UnwritableCase unwritableCases[] = {
    {.name = "HistoryIsAFolder",
     .prepare = [](const ScratchFolder& s) { std::filesystem::create_directories(s.historyPath()); },
     .shell = {}},
    // 512 bytes: no start line fits.
    {.name = "FileSizeLimit", .prepare = [](const ScratchFolder&) {}, .shell = "ulimit -f 1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableHistory, testing::ValuesIn(unwritableCases),
                         [](const testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

} // namespace
