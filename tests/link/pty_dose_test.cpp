// What a run dispensed by the job's own timing and the one volume function,
// against pump-simulator's count of the steps its plunger moved, over a real
// pseudo-terminal: completed runs, far limits between whole seconds, STOP at
// random moments, and the lower bounds of an unconfirmed STOP and a failed line.
// Prints the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include "dispensed_dose.h"
#include "job_flags.h"
#include "job_runner.h"
#include "pump_channel_settings.h"
#include "recording_console.h"
#include "run_plan.h"
#include "serial_link.h"
#include "simulator_process.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Channel A: 10 ml/min through a 14.5 mm syringe, 9075 steps a second.
PumpChannelSettings channelA()
{
    PumpChannelSettings settings;
    applyDefaults(settings);
    settings.syringeDiameter = "14.5";
    settings.flowRate = "10";
    settings.flowUnit = "ml/min";
    settings.selected = 1;
    return settings;
}

RunPlan planFor(const PumpChannelSettings& settings, std::uint32_t seconds)
{
    const StepTimerSetting timer = stepTimerSetting(settings);
    return {timer.timerCount, timer.prescaler, seconds};
}

// The pump's own volume: each step moves what the flow asks for per nominal step.
double countedMicrolitres(SimulatorProcess& simulator, const PumpChannelSettings& settings)
{
    simulator.terminate();
    // A slow machine may take a while to end the simulator, which logs its travel as it ends.
    simulator.waitForLog("channel A moved forward");
    std::smatch match;
    const std::string log = simulator.log();
    if (!std::regex_search(log, match, std::regex(R"(channel A moved forward (\d+) steps)"))) {
        ADD_FAILURE() << "no travel in the simulator's log";
        return 0;
    }
    const double microlitresPerSecond = *flowMicrolitresPerSecond(settings);
    return std::stod(match[1]) * microlitresPerSecond * stepValue(settings) / 16e6;
}

struct DoseRun {
    DispensedDose dose;
    double counted = 0;
    double errorPercent() const { return 100 * (dose.microlitres - counted) / counted; }
};

// One run of channel A on a simulator of its own; `during` acts while it runs.
DoseRun runOnce(std::vector<std::string> simulatorOptions, std::uint32_t seconds,
                const std::function<void(JobRunner&, RecordingConsole&)>& during = {})
{
    simulatorOptions.push_back("--verbose");
    SimulatorProcess simulator(simulatorOptions);
    SerialLink link;
    EXPECT_TRUE(!simulator.devicePath().empty() && link.open(simulator.devicePath()));
    JobFlags flags;
    flags.stopRequested = false;
    RecordingConsole console;
    console.select(Channel::A, 1);
    JobRunner runner(flags, console, link);
    const PumpChannelSettings settings = channelA();
    const RunPlan plan = planFor(settings, seconds);
    std::promise<JobResult> ended;
    runner.startRunJob({plan, RunPlan{}}, [&ended](const JobResult& result) { ended.set_value(result); });
    if (during)
        during(runner, console);
    const JobResult result = ended.get_future().get();
    link.waitUntilIdle();
    DoseRun run;
    const auto& moved = result.moved[0];
    EXPECT_TRUE(moved);
    if (moved)
        run.dose = *dispensedDose(settings, plan, moved->milliseconds, moved->lowerBound);
    run.counted = countedMicrolitres(simulator, settings);
    return run;
}

void waitForCall(const RecordingConsole& console, const std::string& call)
{
    for (const auto end = steady_clock::now() + 5s; steady_clock::now() < end; std::this_thread::sleep_for(1ms)) {
        const auto calls = console.calls();
        if (std::find(calls.begin(), calls.end(), call) != calls.end())
            return;
    }
    ADD_FAILURE() << "no call " << call;
}

// STOP pressed this long after the run started to move.
std::function<void(JobRunner&, RecordingConsole&)> stopAfter(microseconds delay)
{
    return [delay](JobRunner& runner, RecordingConsole& console) {
        waitForCall(console, "timer A start");
        std::this_thread::sleep_for(delay);
        runner.stop();
    };
}

// The millimetres left before the far limit that a 10 ml/min run covers in the seconds.
std::string startMmForFarLimitAfter(double seconds)
{
    const double mmPerSecond = 16e6 / planFor(channelA(), 1).timerCount / 8990;
    return std::to_string(60 - seconds * mmPerSecond);
}

// Within a permille, and what 10 ms of flow gives for the time the pump process
// may wait to be scheduled after a byte reaches its line (up to 8 ms were seen
// at a load average of 27 on two cores; on an idle machine the errors stay
// under 0.02 %).
void expectWithinAPermille(const DoseRun& run, const char* what)
{
    constexpr double SCHEDULING_SECONDS = 0.010;
    std::printf("%s: simulator %.3f ul, recorded %.3f ul (%+.4f %%)\n", what, run.counted, run.dose.microlitres,
                run.errorPercent());
    EXPECT_FALSE(run.dose.lowerBound);
    EXPECT_NEAR(run.dose.microlitres, run.counted,
                0.001 * run.counted + SCHEDULING_SECONDS * *flowMicrolitresPerSecond(channelA()));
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
        std::vector<std::future<DoseRun>> runs;
        for (std::size_t i = first; i < std::min(first + 4, delays.size()); ++i)
            runs.push_back(std::async(std::launch::async, [delay = delays[i]] { return runOnce({}, 8, stopAfter(delay)); }));
        for (auto& run : runs) {
            const DoseRun done = run.get();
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
    const DoseRun run = runOnce({"--drop-ack", "11"}, 10, stopAfter(2'345'678us));
    std::printf("stop not confirmed: simulator %.3f ul, at least %.3f ul (%+.4f %%)\n", run.counted,
                run.dose.microlitres, run.errorPercent());
    EXPECT_TRUE(run.dose.lowerBound);
    EXPECT_LE(run.dose.microlitres, run.counted);
    EXPECT_NEAR(run.dose.microlitres, run.counted, 0.01 * run.counted);
}

TEST(PtyDoseTest, FailedLineIsALowerBoundOfWhatMoved)
{
    const DoseRun run = runOnce({"--hang-up-after", "2.5"}, 10);
    std::printf("line failed: simulator %.3f ul, at least %.3f ul\n", run.counted, run.dose.microlitres);
    EXPECT_TRUE(run.dose.lowerBound);
    EXPECT_LE(run.dose.microlitres, run.counted);
}

} // namespace
