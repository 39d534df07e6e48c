// Bytes that reached the line before a job started (the run end that a far
// limit left unread, a burst of garbage) never answer for the pump: every job
// first discards them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fake_pump.h"
#include "job_rig.h"
#include "pump_protocol.h"
#include "scripted_port.h"
#include "simulated_pump_port.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;
using R = ScriptedPort;

// 10 kB of line garbage: every byte value, protocol codes included.
Bytes garbage()
{
    std::minstd_rand random(7);
    std::uniform_int_distribution<int> value(0, 255);
    Bytes bytes(10 * 1024);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(value(random));
    return bytes;
}

std::vector<R::Reply> asReplies(const Bytes& bytes)
{
    std::vector<R::Reply> replies;
    for (auto b : bytes)
        replies.push_back(R::byte(b));
    return replies;
}

const Calls NOT_CONNECTED = {"status B Device not connected", "status A Device not connected",
                             "message Device not connected"};
const Calls RUN_OF_A_COMPLETED = {"status A Moving Forward", "box B off", "timer A start", "status A Program Completed",
                                  "timer A stop", "timer B stop", "time A 00 : 00 : 00 ",
                                  "message SyringePumpA Program Completed", "box A on", "box B on"};
const Calls HOME_OF_B_COMPLETED = {"status B Moving Return", "status A Ready", "box B off",
                                   "status A Program Completed", "status B Program Completed", "box A on",
                                   "box B on", "message Program Completed"};

struct StaleCase {
    const char* name;
    Job job;
    Bytes stale;
    bool pumpOn;
    Calls calls;
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaleInput : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleInput, IsDiscardedBeforeTheProbe)
{
    const StaleCase& c = GetParam();
    ScriptedPort port;
    FakePump pump;
    pump.answersProbe = c.pumpOn;
    pump.afterStart = {R::silence(500), R::byte(REPLY_DONE_A), R::byte(REPLY_RUN_END)};
    pump.afterHome = {R::silence(500), R::byte(REPLY_HOME_DONE)};
    pump.attach(port);
    port.queue(asReplies(c.stale));
    JobRig rig(port, c.job == Job::Run ? 1 : 0, c.job == Job::Home ? 1 : 0);

    rig.runJob(c.job);

    EXPECT_EQ(rig.events.calls(), c.calls);
    EXPECT_EQ(port.discarded(), c.stale);
    EXPECT_FALSE(rig.flags.jobActive());
    EXPECT_FALSE(port.ranAway());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleInput,
    testing::Values(StaleCase{.name = "RunEndLeftByAFarLimitThenPumpOffHome", .job = Job::Home, .stale = {30},
                              .pumpOn = false, .calls = NOT_CONNECTED},
                    StaleCase{.name = "RunEndLeftByAFarLimitThenPumpOffRun", .job = Job::Run, .stale = {30},
                              .pumpOn = false, .calls = NOT_CONNECTED},
                    StaleCase{.name = "GarbageBurstThenPumpOffRun", .job = Job::Run, .stale = garbage(),
                              .pumpOn = false, .calls = NOT_CONNECTED},
                    StaleCase{.name = "GarbageBurstDoesNotEndTheNextRun", .job = Job::Run, .stale = garbage(),
                              .pumpOn = true, .calls = RUN_OF_A_COMPLETED},
                    StaleCase{.name = "StaleHomeDoneDoesNotEndTheNextHoming", .job = Job::Home, .stale = {50},
                              .pumpOn = true, .calls = HOME_OF_B_COMPLETED}),
    [](const testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

// The whole story on the simulated controller: a run of A ends on its far
// limit, so the pump's run end is never read; then the pump is switched off.
TEST(StaleInputOnTheSimulatedPump, HomeAfterAFarLimitFindsThePumpSwitchedOff)
{
    PumpControllerOptions options;
    options.startMm = {59.9, 0};
    SimulatedPumpPort port(options);
    JobRig rig(port, 1, 0);
    rig.runJob(Job::Run);
    ASSERT_EQ(rig.events.calls().back(), "box B on");
    port.idle(100ms);
    port.pump().powerOff();

    const auto homeStarted = port.now();
    port.at(homeStarted + 5s, rig.stopPress()); // an operator who gives up waiting
    rig.events.select(Channel::A, 1);
    const auto before = rig.events.calls().size();
    rig.runJob(Job::Home);

    const Calls calls = rig.events.calls();
    EXPECT_EQ(Calls(calls.begin() + std::ptrdiff_t(before), calls.end()), NOT_CONNECTED);
    EXPECT_EQ(port.discardedBytes(), Bytes{REPLY_RUN_END});
    EXPECT_LT(port.now() - homeStarted, 30ms);
}

// A run end that the pump sends late, after the job that ended on the far
// limit, arrives while the events is idle: the next run is not ended by it.
TEST(StaleInputOnTheSimulatedPump, LateRunEndDoesNotEndTheNextRun)
{
    PumpControllerOptions options;
    options.startMm = {59.9, 0};
    options.faults.lateRunEnd = 500ms;
    SimulatedPumpPort port(options);
    JobRig rig(port, 1, 0);
    rig.runJob(Job::Run);
    port.idle(1s);

    rig.events.select(Channel::A, 0);
    rig.events.select(Channel::B, 1);
    const auto before = rig.events.calls().size();
    const auto runStarted = port.now();
    rig.runJob(Job::Run);

    const Calls calls = rig.events.calls();
    EXPECT_EQ(Calls(calls.begin() + std::ptrdiff_t(before), calls.end()),
              (Calls{"status B Moving Forward", "box A off", "timer B start", "status B Program Completed",
                     "timer A stop", "timer B stop", "time B 00 : 00 : 00 ", "message SyringePumpB Program Completed",
                     "box A on", "box B on"}));
    EXPECT_EQ(port.discardedBytes(), Bytes{REPLY_RUN_END});
    EXPECT_GE(port.now() - runStarted, 10s);
}

} // namespace
