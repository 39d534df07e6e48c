/*
 * Runs one dose trial. It starts a pump-simulator with a byte log and drives channel A through the
 * real JobRunner over a SerialLink, sending STOP a set time after motion begins when asked to. It
 * then sets the dose the job recorded beside the simulator's own step count and the causal time
 * window read from the byte log. runDoseTrial repeats an attempt, three times at most, when the
 * job found no pump although the log shows the simulator's connect reply. It removes the temporary
 * folder at the end.
 */
#include "dose_trial.h"

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include <stdlib.h>

#include "job_events.h"
#include "job_flags.h"
#include "job_runner.h"
#include "motion_window.h"
#include "pump_byte_codes.h"
#include "serial_link.h"
#include "simulator_process.h"

namespace {

using namespace std::chrono_literals;

// The timer count and prescaler come from the trial's channel settings; only the duration varies.
RunPlan planFor(std::uint32_t seconds)
{
    const StepTimerSetting timer = stepTimerSetting(doseTrialChannel());
    return {timer.timerCount, timer.prescaler, seconds};
}

// Channel A selected; tells when its countdown starts. Messages need no answer.
class TrialEvents : public JobEvents {
public:
    void jobStarted(JobKind, const std::array<RunPlan, 2>*) override {}
    void status(Channel, const std::string&) override {}
    void remainingTime(Channel, const std::string&) override {}
    void checkBox(Channel, bool) override {}
    void moving(Channel channel) override
    {
        if (channel != Channel::A)
            return;
        const std::lock_guard lock(mutex_);
        started_ = true;
        changed_.notify_all();
    }
    void stopped(Channel, std::optional<std::int64_t>) override {}
    void jobEnded(const JobResult&) override {}
    void message(const std::string&) override {}
    void jobFinished() override {}
    int selected(Channel channel) const override { return channel == Channel::A ? 1 : 0; }

    // True once channel A has reported motion, false if the limit passed first.
    bool waitForStart(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
};

// The pump's own volume: each step moves what the flow asks for per nominal step.
std::optional<double> countedMicrolitres(SimulatorProcess& simulator)
{
    simulator.terminate();
    // A slow machine may take a while to end the simulator, which logs its travel as it ends.
    simulator.waitForLog("channel A moved forward");
    std::smatch match;
    const std::string log = simulator.log();
    if (!std::regex_search(log, match, std::regex(R"(channel A moved forward (\d+) steps)")))
        return std::nullopt;
    // Converts the counted steps to microlitres: steps times the flow times stepValue, divided by
    // 16e6, the 16 MHz timer clock.
    return std::stod(match[1]) * doseTrialFlow() * stepValue(doseTrialChannel()) / 16e6;
}

} // namespace

PumpChannelSettings doseTrialChannel()
{
    PumpChannelSettings settings;
    applyDefaults(settings);
    settings.syringeDiameter = "14.5";
    settings.flowRate = "10";
    settings.flowUnit = "ml/min";
    settings.selected = 1;
    return settings;
}

double doseTrialFlow()
{
    return *flowMicrolitresPerSecond(doseTrialChannel());
}

std::string startMmForFarLimitAfter(double seconds)
{
    // 16e6 / timerCount is steps a second, and dividing by 8990 gives millimetres a second. With
    // the header's 9075 steps a second, 2 seconds give about 60 − 2 × 1.009 ≈ 57.98.
    const double mmPerSecond = 16e6 / planFor(1).timerCount / 8990;
    return std::to_string(60 - seconds * mmPerSecond);
}

namespace {

// Nothing when the job found no pump although the simulator answered its
// probe: a busy machine held the bytes past the probe's 20 ms.
std::optional<DoseTrial> runWithByteLog(const DoseTrialSetup& setup, const std::string& byteLog)
{
    // A copy, so each retry starts from the caller's options without the added ones.
    std::vector<std::string> options = setup.simulatorOptions;
    options.insert(options.end(), {"--verbose", "--byte-log", byteLog});
    SimulatorProcess simulator(options);
    SerialLink link;
    DoseTrial trial;
    // An empty device path means the simulator gave no terminal; this failure is returned as a
    // trial and is not retried.
    if (simulator.devicePath().empty()) {
        trial.failure = "pump-simulator did not start";
        return trial;
    }
    if (const PortOpenResult opened = link.open(simulator.devicePath()); !opened) {
        trial.failure = opened.reason;
        return trial;
    }
    JobFlags flags;
    flags.stopRequested = false;
    TrialEvents events;
    JobRunner runner(flags, events, link);
    const RunPlan plan = planFor(setup.seconds);
    std::promise<JobResult> ended;
    HostMoments moments;
    // Channel B gets an empty plan. The callback stamps the host's end moment and hands the result
    // through the promise to this thread, which blocks on it below.
    runner.startRunJob({plan, RunPlan{}}, [&ended, &moments](const JobResult& result) {
        moments.endedMs = monotonicMs();
        ended.set_value(result);
    });
    if (setup.stopAfter) {
        // The stop delay counts from A's first motion report. If that report does not come within
        // 5 s, no STOP is sent and the job runs to its end with a failure noted.
        if (events.waitForStart(5s)) {
            std::this_thread::sleep_for(*setup.stopAfter);
            moments.stopAskedMs = monotonicMs();
            runner.stop();
        } else {
            trial.failure = "channel A did not start";
        }
    }
    const JobResult result = ended.get_future().get();
    // Waits for the link to go idle before the byte log is read.
    link.waitUntilIdle();
    if (result.outcome == JobOutcome::NotConnected && byteLogged(byteLog, false, simcodes::REPLY_CONNECTED))
        return std::nullopt;
    const auto& moved = result.moved[0];
    if (!moved && trial.failure.empty())
        trial.failure = "the job recorded no motion of channel A";
    if (moved)
        trial.dose = *dispensedDose(doseTrialChannel(), plan, moved->milliseconds, moved->lowerBound);
    // Ends the simulator; this comes after the job has ended, so the travel it logs is complete.
    const std::optional<double> counted = countedMicrolitres(simulator);
    if (!counted && trial.failure.empty())
        trial.failure = "no travel in the simulator's log";
    trial.counted = counted.value_or(0);
    if (result.outcome != JobOutcome::LineFailed)
        trial.allowedMs = allowedMotionMs(byteLog, moments, setup.seconds);
    return trial;
}

} // namespace

DoseTrial runDoseTrial(const DoseTrialSetup& setup)
{
    // mkdtemp replaces the X's in place, so the name must be a writable array.
    char folder[] = "/tmp/pump-dose-trial-XXXXXX";
    if (!mkdtemp(folder)) {
        DoseTrial trial;
        trial.failure = "no folder for the byte log";
        return trial;
    }
    // A trial whose probe the machine held too long is taken again, three
    // times at most: it is about the dose, not about the machine's load.
    std::optional<DoseTrial> trial;
    // Each attempt writes its own log file, so a retry never reads an earlier attempt's bytes.
    for (int attempt = 1; !trial && attempt <= 3; ++attempt) {
        const std::string byteLog = std::string(folder) + "/bytes-" + std::to_string(attempt);
        trial = runWithByteLog(setup, byteLog);
    }
    // A folder that cannot be removed does not change the trial's result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!trial) {
        trial.emplace();
        trial->failure = "the simulator answered each probe after the program's 20 ms";
    }
    return *trial;
}
