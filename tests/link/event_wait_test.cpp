// Jobs wait on the line instead of polling it: however long a wait lasts, it
// costs a wake-up only when a byte comes, the line fails, its deadline passes
// or the events wakes it (STOP, a channel check box). Every bound holds.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "fake_pump.h"
#include "gate.h"
#include "job_rig.h"
#include "pump_protocol.h"
#include "scripted_port.h"
#include "simulated_pump_port.h"

namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using R = ScriptedPort;

// Ten seconds of silence in one script step.
const R::Reply TEN_SECONDS = R::silence(5000);

struct WaitCase {
    const char* name;
    Job job;
    // The pump's behaviour; stop is the events's STOP route.
    std::function<void(FakePump& pump, std::function<void()> stop)> script;
    std::string lastMessage;
    std::chrono::milliseconds within;
    int maxWaits;
};

std::string lastMessage(const Calls& calls)
{
    for (auto call = calls.rbegin(); call != calls.rend(); ++call)
        if (call->rfind("message ", 0) == 0)
            return call->substr(8);
    return {};
}

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndsWithoutPolling : public testing::TestWithParam<WaitCase> {};

TEST_P(EndsWithoutPolling, WithinItsBound)
{
    const WaitCase& c = GetParam();
    ScriptedPort port;
    JobRig rig(port, 1, 0);
    FakePump pump;
    c.script(pump, rig.stopPress());
    pump.attach(port);

    rig.runJob(c.job);

    EXPECT_EQ(lastMessage(rig.events.calls()), c.lastMessage);
    EXPECT_FALSE(rig.flags.jobActive());
    EXPECT_LE(port.elapsed(), c.within);
    EXPECT_LE(port.polls(), PumpProtocol::CONNECT_POLLS); // the probe's polls only
    EXPECT_LE(port.waits(), c.maxWaits);
    EXPECT_FALSE(port.ranAway());
}

// A run of A: the probe, nine acknowledgements, then the events.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsWithoutPolling,
    testing::Values(
        WaitCase{.name = "StopDuringARun",
                 .job = Job::Run,
                 .script = [](FakePump& p, auto stop) { p.afterStart = {TEN_SECONDS, R::action(stop)}; },
                 .lastMessage = "Program Terminated",
                 .within = 10100ms,
                 .maxWaits = 11},
        WaitCase{.name = "FarLimit",
                 .job = Job::Run,
                 .script = [](FakePump& p, auto) { p.afterStart = {TEN_SECONDS, R::byte(REPLY_FAR_LIMIT_A)}; },
                 .lastMessage = "SyringePumpA Far Limit Reached",
                 .within = 10100ms,
                 .maxWaits = 10},
        WaitCase{.name = "LineFailureDuringARun",
                 .job = Job::Run,
                 .script = [](FakePump& p, auto) { p.afterStart = {TEN_SECONDS, R::lineFailure()}; },
                 .lastMessage = "Device not connected",
                 .within = 10100ms,
                 .maxWaits = 10},
        WaitCase{.name = "AcknowledgementTimeOut",
                 .job = Job::Run,
                 .script = [](FakePump& p, auto) { p.droppedAck = 3; },
                 .lastMessage = "Device not connected",
                 .within = 3100ms,
                 .maxWaits = 4},
        WaitCase{.name = "StopNotConfirmed",
                 .job = Job::Run,
                 .script =
                     [](FakePump& p, auto stop) {
                         p.confirmsStop = false;
                         p.afterStart = {TEN_SECONDS, R::action(stop)};
                     },
                 .lastMessage = "The pump did not confirm the stop. Check the pump before going on.",
                 .within = 13100ms,
                 .maxWaits = 11},
        WaitCase{.name = "StopDuringHoming",
                 .job = Job::Home,
                 .script = [](FakePump& p, auto stop) { p.afterHome = {TEN_SECONDS, R::action(stop)}; },
                 .lastMessage = "Program Terminated",
                 .within = 10100ms,
                 .maxWaits = 2},
        WaitCase{.name = "HomeDone",
                 .job = Job::Home,
                 .script = [](FakePump& p, auto) { p.afterHome = {TEN_SECONDS, R::byte(REPLY_HOME_DONE)}; },
                 .lastMessage = "Program Completed",
                 .within = 10100ms,
                 .maxWaits = 1}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// Half an hour of a run on the simulated controller costs a handful of waits.
TEST(EventWait, LongRunCostsAWaitPerEvent)
{
    SimulatedPumpPort port;
    JobRig rig(port, 1, 0);
    rig.runJob(Job::Run, {RunPlan{1000, 64, 1800}, RunPlan{}});
    EXPECT_EQ(rig.events.calls().back(), "box B on");
    EXPECT_GE(port.elapsed(), 1800s);
    EXPECT_LE(port.pollCount(), PumpProtocol::CONNECT_POLLS);
    EXPECT_LE(port.waitCount(), 12);
}

// Both channels run; A has reached its far limit. Clearing B's check box
// wakes the run, whose exit check now needs only A's far limit.
TEST(EventWait, CheckBoxChangeWakesTheRun)
{
    PumpControllerOptions options;
    options.startMm = {59.9, 0};
    SimulatedPumpPort port(options);
    JobRig rig(port, 1, 1);
    Gate gate(port, 1s);
    rig.runner.startRunJob(RIG_PLANS);
    gate.reached().wait();
    rig.deselect(Channel::B)();
    gate.release();
    rig.link.waitUntilIdle();

    EXPECT_LT(port.elapsed(), 2s);
    EXPECT_EQ(rig.events.calls(),
              (Calls{"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
                     "timer B start", "status A Far Limit Reached", "timer A stop", "timer A stop", "timer B stop",
                     "message SyringePumpA Far Limit Reached", "box A on", "box B on"}));
}

// A pump switched off while homing sends nothing more: the job's wait blocks
// (in real time, nothing being due on the line) until STOP wakes it.
TEST(EventWait, StopWakesAWaitThatNothingElseEnds)
{
    PumpControllerOptions options;
    options.startMm = {30, 0};
    SimulatedPumpPort port(options);
    port.at(10ms, [&port] { port.pump().powerOff(); });
    JobRig rig(port, 1, 0);
    rig.runner.startHomeJob();
    ASSERT_TRUE(rig.events.waitForCall("box A off"));
    rig.runner.stop();
    rig.link.waitUntilIdle();

    EXPECT_EQ(lastMessage(rig.events.calls()), "The pump did not confirm the stop. Check the pump before going on.");
    EXPECT_LT(port.elapsed(), 3100ms);
}

} // namespace

namespace {

// A job asked to stop while its wait on a silent line goes on ends as soon as
// its thread is told to end: the thread wakes it.
TEST(EventWait, ThreadEndWakesAJobAskedToStop)
{
    SimulatedPumpPort port;
    port.pump().powerOff();
    std::atomic<bool> waiting{false};
    std::atomic<bool> stop{false};
    auto thread = std::make_unique<JobThread>(port);
    thread->post([&](PumpPort& line) {
        while (!stop) {
            waiting = true;
            line.waitByte(PumpPort::NO_DEADLINE);
        }
    });
    while (!waiting)
        std::this_thread::sleep_for(1ms);
    stop = true;
    auto ended = std::async(std::launch::async, [&thread] { thread.reset(); });
    const bool endedInTime = ended.wait_for(5s) == std::future_status::ready;
    if (!endedInTime)
        port.wake(); // lets the thread end, so that the failure is reported
    EXPECT_TRUE(endedInTime);
}

} // namespace
