// Every fault of the line or the pump, in every state of a job: the job ends
// within its bound, with its flags cleared and its check boxes enabled, and
// what it tells the operator is true of the simulated pump.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "job_rig.h"
#include "pump_protocol.h"
#include "simulated_pump_port.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

// A 2 s run of A from 10 mm; a homing of A from 1 mm lasts 0.2 s.
const std::array<RunPlan, 2> PLANS = {RunPlan{500, 8, 2}, RunPlan{}};

// Where in a job the fault strikes: Idle is before the job starts, and each stop state is its wait
// state with STOP pressed.
enum class State { Idle, Probe, Transfer, RunWait, RunStop, HomeWait, HomeStop };
// DroppedAck is set through the pump's options before the job starts; every other fault is applied
// by strike.
enum class Fault { PumpOff, DroppedAck, StrayByte, Noise, Garbage, HangUp };
// Each outcome maps through messages to the single message the operator must see.
enum class Outcome { Completed, Terminated, NotConnected, StopNotConfirmed };

// When the fault strikes, counted from the job's start; the stop states have
// STOP pressed at that moment, just before it.
milliseconds moment(State state)
{
    // Transfer at 4 ms and the wait states part way in put the fault inside that phase: 500 ms
    // into the 2 s run, 50 ms into the 0.2 s homing. The test never asks for Idle's value, because
    // Idle strikes before the start.
    switch (state) {
    case State::Idle:
    case State::Probe: return 0ms;
    case State::Transfer: return 4ms;
    case State::RunWait:
    case State::RunStop: return 500ms;
    case State::HomeWait:
    case State::HomeStop: return 50ms;
    }
    // Reached only for a value outside the enumerators.
    return 0ms;
}

// The acknowledgement due in that state, counted from power-up: the probe's
// answer is the first, a run's select the second, its stop confirmation the 11th.
int dueAcknowledgement(State state)
{
    // Transfer's 4 falls on the second parameter byte's acknowledgement (probe 1, select 2,
    // parameters 3 to 10). In a home job the stop confirmation comes second, right after the
    // probe's answer.
    switch (state) {
    case State::Probe: return 1;
    case State::Transfer: return 4;
    case State::RunStop: return 11;
    case State::HomeStop: return 2;
    // Idle and the wait states get 0. The table pairs DroppedAck only with Probe, Transfer,
    // RunStop and HomeStop, so that value is never set as a fault.
    default: return 0;
    }
}

// A byte that cannot be the pump's in that state: a run end or home done left
// from an earlier job, a completion during an acknowledgement wait, an event of
// a channel the run did not start, a run end while homing.
std::uint8_t strayByte(State state, Job job)
{
    // Idle picks the end byte of the job's own kind, so it looks like a leftover from an earlier
    // job of that kind. Both Idle stray-byte cells still expect Completed.
    switch (state) {
    case State::Idle: return job == Job::Run ? REPLY_RUN_END : REPLY_HOME_DONE;
    case State::Probe: return 7;
    case State::Transfer:
    case State::RunStop: return REPLY_DONE_A;
    case State::RunWait: return REPLY_FAR_LIMIT_B;
    case State::HomeWait:
    case State::HomeStop: return REPLY_RUN_END;
    }
    return 0;
}

// A fixed 200-byte burst that cycles through three values, the same on every run.
Bytes noise()
{
    Bytes bytes;
    for (int i = 0; i < 200; ++i)
        bytes.push_back(std::array<std::uint8_t, 3>{0x55, 0xAA, 0x99}[i % 3]);
    return bytes;
}

// 10 kB of line garbage: every byte value, protocol codes included.
Bytes garbage()
{
    // A fixed seed gives the same 10 KiB on every run, so a failing cell repeats. The standard
    // fixes minstd_rand's sequence for a given seed.
    std::minstd_rand random(11);
    std::uniform_int_distribution<int> value(0, 255);
    Bytes bytes(10 * 1024);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(value(random));
    return bytes;
}

// Applies the fault when called. The test calls it directly for Idle, before the job, and from a
// timed port action for every other state.
void strike(SimulatedPumpPort& port, Fault fault, State state, Job job)
{
    switch (fault) {
    case Fault::PumpOff: port.pump().powerOff(); break;
    case Fault::StrayByte: port.injectNoise({strayByte(state, job)}); break;
    case Fault::Noise: port.injectNoise(noise()); break;
    case Fault::Garbage: port.injectNoise(garbage()); break;
    case Fault::HangUp: port.hangUp(); break;
    case Fault::DroppedAck: break; // set in the pump's options
    }
}

// Exactly one message per outcome. A completed run names channel A, which matches the A-only
// selection the rig is built with; a completed homing names no channel.
Calls messages(Outcome outcome, Job job)
{
    switch (outcome) {
    case Outcome::Completed:
        return {job == Job::Run ? "SyringePumpA Program Completed" : "Program Completed"};
    case Outcome::Terminated: return {"Program Terminated"};
    case Outcome::NotConnected: return {"Device not connected"};
    case Outcome::StopNotConfirmed: return {"The pump did not confirm the stop. Check the pump before going on."};
    }
    return {};
}

// Keeps the shown messages in order, with the 8-character "message " prefix stripped, so comparing
// whole lists also catches a message shown twice.
Calls messagesShown(const Calls& calls)
{
    Calls shown;
    for (const auto& call : calls)
        if (call.rfind("message ", 0) == 0)
            shown.push_back(call.substr(8));
    return shown;
}

// The last change of each check box enables it.
bool boxesEnabled(const Calls& calls)
{
    // A box that never changed counts as enabled. rfind at position 0 tests the prefix.
    for (const char* box : {"box A ", "box B "}) {
        std::string last;
        for (const auto& call : calls)
            if (call.rfind(box, 0) == 0)
                last = call;
        if (!last.empty() && !last.ends_with(" on"))
            return false;
    }
    return true;
}

// One row of the table: the job, the state the fault strikes in, the fault, what the operator must
// be told, and a bound on time from the start to the job's end.
struct Cell {
    const char* name;
    Job job;
    State state;
    Fault fault;
    Outcome outcome;
    milliseconds within;
};

// Lets gtest print a cell by its name.
void PrintTo(const Cell& c, std::ostream* os)
{
    *os << c.name;
}

class FaultTable : public testing::TestWithParam<Cell> {};

TEST_P(FaultTable, EndsWithinItsBoundTellingTheTruth)
{
    const Cell& c = GetParam();
    PumpControllerOptions options;
    // Sets the start position that the PLANS timings assume for this kind of job; B stays at 0.
    options.startMm = {c.job == Job::Run ? 10.0 : 1.0, 0};
    // Only a dropped acknowledgement is set up front, as its index counted from power-up.
    if (c.fault == Fault::DroppedAck)
        options.faults.dropAcknowledgement = dueAcknowledgement(c.state);
    SimulatedPumpPort port(options);
    // The rig selects A and not B, so an event of B never belongs to this run.
    JobRig rig(port, 1, 0);
    // Idle faults strike before the job. The start time is taken after the idle, so the bound
    // covers only the job.
    if (c.state == State::Idle) {
        strike(port, c.fault, c.state, c.job);
        port.idle(6s); // the garbage takes 5.3 s on the line
    }
    const auto start = port.now();
    if (c.state == State::RunStop || c.state == State::HomeStop)
        port.at(start + moment(c.state), rig.stopPress());
    if (c.state != State::Idle)
        port.at(start + moment(c.state), [&] { strike(port, c.fault, c.state, c.job); });
    // The 8100 ms bound of the RunWait PumpOff cell is this 5 s plus the 3100 ms that the RunStop
    // cell allows after its press at 500 ms (3600 − 500).
    port.at(start + 5s, rig.stopPress()); // an operator who gives up waiting

    rig.runJob(c.job, PLANS);

    const Calls calls = rig.events.calls();
    EXPECT_EQ(messagesShown(calls), messages(c.outcome, c.job));
    // port.now() is the simulated port's clock, so the bound is measured in its time.
    EXPECT_LE(port.now() - start, c.within);
    EXPECT_FALSE(rig.flags.jobActive());
    EXPECT_TRUE(boxesEnabled(calls));
    // Motion is checked only for outcomes that claim a clean end. NotConnected and
    // StopNotConfirmed make no claim about the pump's motion.
    if (c.outcome == Outcome::Completed || c.outcome == Outcome::Terminated) {
        EXPECT_FALSE(port.pump().moving(Channel::A));
        EXPECT_FALSE(port.pump().moving(Channel::B));
    }
}

using enum State;
using enum Fault;
using enum Outcome;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cells, FaultTable, testing::Values(
    Cell{.name = "RunIdlePumpOff",          .job = Job::Run,  .state = Idle,     .fault = PumpOff,    .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "RunIdleStrayByte",        .job = Job::Run,  .state = Idle,     .fault = StrayByte,  .outcome = Completed,        .within = 2100ms},
    Cell{.name = "RunIdleNoise",            .job = Job::Run,  .state = Idle,     .fault = Noise,      .outcome = Completed,        .within = 2100ms},
    Cell{.name = "RunIdleGarbage",          .job = Job::Run,  .state = Idle,     .fault = Garbage,    .outcome = Completed,        .within = 2100ms},
    Cell{.name = "RunIdleHangUp",           .job = Job::Run,  .state = Idle,     .fault = HangUp,     .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "ProbePumpOff",            .job = Job::Run,  .state = Probe,    .fault = PumpOff,    .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "ProbeDroppedAck",         .job = Job::Run,  .state = Probe,    .fault = DroppedAck, .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "ProbeStrayByte",          .job = Job::Run,  .state = Probe,    .fault = StrayByte,  .outcome = Completed,        .within = 2100ms},
    Cell{.name = "ProbeNoise",              .job = Job::Run,  .state = Probe,    .fault = Noise,      .outcome = Completed,        .within = 2200ms},
    Cell{.name = "ProbeHangUp",             .job = Job::Run,  .state = Probe,    .fault = HangUp,     .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "TransferPumpOff",         .job = Job::Run,  .state = Transfer, .fault = PumpOff,    .outcome = NotConnected,     .within = 3100ms},
    Cell{.name = "TransferDroppedAck",      .job = Job::Run,  .state = Transfer, .fault = DroppedAck, .outcome = NotConnected,     .within = 3100ms},
    Cell{.name = "TransferStrayByte",       .job = Job::Run,  .state = Transfer, .fault = StrayByte,  .outcome = Completed,        .within = 2100ms},
    Cell{.name = "TransferNoise",           .job = Job::Run,  .state = Transfer, .fault = Noise,      .outcome = Completed,        .within = 2200ms},
    Cell{.name = "TransferHangUp",          .job = Job::Run,  .state = Transfer, .fault = HangUp,     .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "RunWaitPumpOff",          .job = Job::Run,  .state = RunWait,  .fault = PumpOff,    .outcome = StopNotConfirmed, .within = 8100ms},
    Cell{.name = "RunWaitStrayByte",        .job = Job::Run,  .state = RunWait,  .fault = StrayByte,  .outcome = Completed,        .within = 2100ms},
    Cell{.name = "RunWaitNoise",            .job = Job::Run,  .state = RunWait,  .fault = Noise,      .outcome = Completed,        .within = 2100ms},
    Cell{.name = "RunWaitHangUp",           .job = Job::Run,  .state = RunWait,  .fault = HangUp,     .outcome = NotConnected,     .within = 510ms},
    Cell{.name = "RunStopPumpOff",          .job = Job::Run,  .state = RunStop,  .fault = PumpOff,    .outcome = StopNotConfirmed, .within = 3600ms},
    Cell{.name = "RunStopDroppedAck",       .job = Job::Run,  .state = RunStop,  .fault = DroppedAck, .outcome = StopNotConfirmed, .within = 3600ms},
    Cell{.name = "RunStopStrayByte",        .job = Job::Run,  .state = RunStop,  .fault = StrayByte,  .outcome = Terminated,       .within = 600ms},
    Cell{.name = "RunStopNoise",            .job = Job::Run,  .state = RunStop,  .fault = Noise,      .outcome = Terminated,       .within = 700ms},
    Cell{.name = "RunStopHangUp",           .job = Job::Run,  .state = RunStop,  .fault = HangUp,     .outcome = NotConnected,     .within = 510ms},
    Cell{.name = "HomeIdlePumpOff",         .job = Job::Home, .state = Idle,     .fault = PumpOff,    .outcome = NotConnected,     .within = 30ms},
    Cell{.name = "HomeIdleStrayByte",       .job = Job::Home, .state = Idle,     .fault = StrayByte,  .outcome = Completed,        .within = 300ms},
    Cell{.name = "HomeIdleGarbage",         .job = Job::Home, .state = Idle,     .fault = Garbage,    .outcome = Completed,        .within = 300ms},
    Cell{.name = "HomeWaitPumpOff",         .job = Job::Home, .state = HomeWait, .fault = PumpOff,    .outcome = StopNotConfirmed, .within = 8100ms},
    Cell{.name = "HomeWaitStrayByte",       .job = Job::Home, .state = HomeWait, .fault = StrayByte,  .outcome = Completed,        .within = 300ms},
    Cell{.name = "HomeWaitNoise",           .job = Job::Home, .state = HomeWait, .fault = Noise,      .outcome = Completed,        .within = 300ms},
    Cell{.name = "HomeWaitHangUp",          .job = Job::Home, .state = HomeWait, .fault = HangUp,     .outcome = NotConnected,     .within = 60ms},
    Cell{.name = "HomeStopPumpOff",         .job = Job::Home, .state = HomeStop, .fault = PumpOff,    .outcome = StopNotConfirmed, .within = 3100ms},
    Cell{.name = "HomeStopDroppedAck",      .job = Job::Home, .state = HomeStop, .fault = DroppedAck, .outcome = StopNotConfirmed, .within = 3100ms},
    Cell{.name = "HomeStopStrayByte",       .job = Job::Home, .state = HomeStop, .fault = StrayByte,  .outcome = Terminated,       .within = 100ms},
    Cell{.name = "HomeStopNoise",           .job = Job::Home, .state = HomeStop, .fault = Noise,      .outcome = Terminated,       .within = 200ms},
    Cell{.name = "HomeStopHangUp",          .job = Job::Home, .state = HomeStop, .fault = HangUp,     .outcome = NotConnected,     .within = 60ms}),
    [](const testing::TestParamInfo<Cell>& info) { return info.param.name; });
// clang-format on

} // namespace
