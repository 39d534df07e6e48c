/*
 * Checks the job runner against a table of scenarios. Each scenario is played on a scripted pump,
 * on the simulated controller, or on both, and is compared by outcome, event calls, bytes sent,
 * job flags and a time bound. A scenario's scripted function configures a FakePump in a JobBench,
 * while its SimulatedPump fields become controller options and timed operator actions on a
 * SimulatedPumpPort; runAndExpect applies the same checks to either. Further tests cover how the
 * home and stop commands refuse a job or change the flags, using queues that only record posts.
 * Others check that a run job keeps the plans it started with, and that a JobThread's end runs its
 * queued jobs without waiting for a port that will not close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "dosing_state.h"
#include "fake_pump.h"
#include "job_rig.h"
#include "job_flags.h"
#include "job_runner.h"
#include "job_thread.h"
#include "pump_protocol.h"
#include "recording_events.h"
#include "scripted_port.h"
#include "simulated_pump_port.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;
using R = ScriptedPort;

// The plans given to every run job here; the expected parameter lines A8 and B8 belong to them.
const std::array<RunPlan, 2> PLANS = {RunPlan{500, 8, 36}, RunPlan{1000, 64, 10}};
// The eight parameter bytes expected when A runs under PLANS. In every sent line they follow the
// same single byte.
const Bytes A8 = {0x01, 0xF4, 0x00, 0x00, 0x0E, 0x10, 0x00, 0x08};
// The same for B; it appears only in lines of scenarios that select B.
const Bytes B8 = {0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x40};

// Concatenates the parts in order, so an expected line reads phase by phase: line({{5, 10}, A8,
// {15}}) is 2 + 8 + 1 = 11 bytes.
Bytes line(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The job rig over a scripted pump; STOP and check-box changes as the events makes them.
struct JobBench {
    // Declared before rig, so it is built first and destroyed after the rig that uses it.
    ScriptedPort port;
    // The scenario configures it, and the test then attaches it to port.
    FakePump pump;
    // Built with neither channel selected; the scripted test selects through rig.events
    // afterwards.
    JobRig rig{port, 0, 0};

    // Puts a STOP press into a reply script, so it happens at that point among the pump's replies.
    R::Reply pressStop() { return R::action(stopPress()); }
    std::function<void()> stopPress() { return rig.stopPress(); }
    // A scripted change of a channel's selection: it updates what the events report, then tells
    // the runner the selection changed.
    R::Reply setSelected(Channel c, int v)
    {
        return R::action([this, c, v] {
            rig.events.select(c, v);
            rig.runner.selectionChanged();
        });
    }
};

// The same behaviour from the simulated controller: plunger start positions,
// faults, and moments (in virtual time) at which the operator acts.
struct SimulatedPump {
    // Plunger positions in mm at power-up, such as NEAR_END_A to reach A's far limit during the
    // run.
    std::array<double, 2> startMm{0, 0};
    PumpFaults faults{};
    // Moments of STOP and of clearing A, scheduled on the port before the job runs; if empty, the
    // operator does not act.
    std::optional<std::chrono::milliseconds> stopAt{};
    std::optional<std::chrono::milliseconds> deselectAAt{};
};

// A scenario runs on the scripted pump when scripted is set and on the simulated controller when
// simulated is set. Both share one set of expectations, so both pumps must produce the same calls
// and bytes.
struct Scenario {
    const char* name;
    Job job;
    int selectedA;
    int selectedB;
    std::function<void(JobBench&)> scripted;
    std::optional<SimulatedPump> simulated;
    Calls calls;
    Bytes sent;
    JobOutcome outcome;
    // The stop flag expected after the job: false only in the two silent-pump scenarios, true in
    // every scenario that got past the probe.
    bool stopRequestedAfter;
    // 1 h is far above any job here, so a scenario without its own bound is in effect unbounded.
    std::chrono::milliseconds within = 1h;
};

// Builders for the single fault a scenario needs; every other field keeps PumpFaults' default.
PumpFaults silentPump()
{
    PumpFaults f;
    f.silent = true;
    return f;
}

// nth counts acknowledgements from power-up, with the probe's answer first. So droppedAck(11) is
// the stop confirmation of an A-only run and B's select in a run of both.
PumpFaults droppedAck(int nth, double noisePerSecond = 0)
{
    PumpFaults f;
    f.dropAcknowledgement = nth;
    f.noisePerSecond = noisePerSecond;
    return f;
}

// The scripted twin drops acknowledgement index 5, which is the fifth parameter byte after the
// select at index 0. Both expect exactly five parameter bytes on the line.
PumpFaults droppedParameterAck(int position)
{
    PumpFaults f;
    f.dropParameterAck = position;
    return f;
}

// The hang-up scenarios give a within bound 100 ms past t: 5 s gives 5100 ms, 1 s gives 1100 ms.
PumpFaults hangUpAfter(std::chrono::milliseconds t)
{
    PumpFaults f;
    f.hangUpAfter = t;
    return f;
}

// Scenarios using it expect the same calls and bytes as on a quiet line.
PumpFaults noisy(double perSecond)
{
    PumpFaults f;
    f.noisePerSecond = perSecond;
    return f;
}

// Plan A runs 36 s at 4000 steps/s, plan B 10 s at 250 steps/s; a plunger
// started this close to the end reaches the far limit first.
constexpr double NEAR_END_A = 59.9;   // 0.22 s to the far limit
constexpr double NEAR_END_B = 59.999; // 0.04 s

// NC and SNC get a "status A ", "status B " or "message " prefix where they are used. SNC_MESSAGE
// carries its prefix and a longer text than the statuses.
const std::string NC = "Device not connected";
const std::string SNC = "Stop not confirmed";
const std::string SNC_MESSAGE = "message The pump did not confirm the stop. Check the pump before going on.";

// Each entry lists calls in the order the events receive them and sent as the exact byte line. An
// entry with a null scripted or an empty simulated is left out of that suite.
const Scenario SCENARIOS[] = {
    {.name = "A only completes", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::silence(100), R::byte(31), R::silence(100), R::byte(30)}; },
     .simulated = SimulatedPump{},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "status A Program Completed", "timer A stop",
               "timer B stop", "time A 00 : 00 : 00 ", "message SyringePumpA Program Completed", "box A on",
               "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::Completed, .stopRequestedAfter = true},
    {.name = "A only completes on a noisy line", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = nullptr,
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = noisy(200)},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "status A Program Completed", "timer A stop",
               "timer B stop", "time A 00 : 00 : 00 ", "message SyringePumpA Program Completed", "box A on",
               "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::Completed, .stopRequestedAfter = true},
    {.name = "A only far limit ends the run without 30", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::silence(10), R::byte(35)}; },
     .simulated = SimulatedPump{.startMm = {NEAR_END_A, 0}},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "status A Far Limit Reached", "timer A stop",
               "timer A stop", "timer B stop", "message SyringePumpA Far Limit Reached", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "both, one far limit is not enough; STOP ends it", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(35), R::silence(500), b.pressStop()}; },
     .simulated = SimulatedPump{.startMm = {NEAR_END_A, 0}, .stopAt = 5s},
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status A Far Limit Reached", "timer A stop", "timer A stop", "timer B stop",
               "status B Program Terminated", "status A Program Terminated", "message Program Terminated",
               "message SyringePumpA Far Limit Reached", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15, 20}}), .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "both complete", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(32), R::silence(3), R::byte(31), R::byte(30)}; },
     .simulated = SimulatedPump{},
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status B Program Completed", "status A Program Completed", "timer A stop",
               "timer B stop", "time A 00 : 00 : 00 ", "time B 00 : 00 : 00 ", "status B Program Completed",
               "status A Program Completed", "message Program Completed", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15}}), .outcome = JobOutcome::Completed, .stopRequestedAfter = true},
    {.name = "both, far limit A then run end", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(35), R::silence(20), R::byte(30)}; },
     .simulated = std::nullopt,
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status A Far Limit Reached", "timer A stop", "timer A stop", "timer B stop",
               "message SyringePumpA Far Limit Reached", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "both, far limit A, then B completes", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(35), R::silence(20), R::byte(32), R::byte(30)}; },
     .simulated = SimulatedPump{.startMm = {NEAR_END_A, 0}},
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status A Far Limit Reached", "timer A stop", "status B Program Completed",
               "timer A stop", "timer B stop", "message SyringePumpA Far Limit Reached", "time B 00 : 00 : 00 ",
               "message SyringePumpB Program Completed", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "both far limits end the run", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(36), R::silence(5), R::byte(35), R::byte(99)}; },
     .simulated = SimulatedPump{.startMm = {NEAR_END_A, NEAR_END_B}},
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status B Far Limit Reached", "timer B stop", "status A Far Limit Reached",
               "timer A stop", "timer A stop", "timer B stop", "message Both SyringePumps are Far Limit Reached",
               "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "B only, completion then far limit", .job = Job::Run, .selectedA = 0, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(32), R::byte(36)}; },
     .simulated = std::nullopt,
     .calls = {"status B Moving Forward", "box A off", "timer B start", "status B Program Completed",
               "status B Far Limit Reached", "timer B stop", "timer A stop", "timer B stop",
               "message SyringePumpB Far Limit Reached", "time B 00 : 00 : 00 ",
               "message SyringePumpB Program Completed", "box A on", "box B on"},
     .sent = line({{5, 40}, B8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "both, STOP after A completed and B's far limit: three messages",
     .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::byte(31), R::byte(36), R::silence(4), b.pressStop()}; },
     .simulated = std::nullopt,
     .calls = {"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
               "timer B start", "status A Program Completed", "status B Far Limit Reached", "timer B stop",
               "timer A stop", "timer B stop", "status B Program Terminated", "status A Program Terminated",
               "message Program Terminated", "message SyringePumpB Far Limit Reached", "time A 00 : 00 : 00 ",
               "message SyringePumpA Program Completed", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}, B8, {15, 20}}), .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "STOP during the transfer: start, then stop at once", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) {
         // Acknowledgement index 3 is the third parameter byte (select 0, parameters 1 to 8), so
         // STOP is pressed mid-transfer. The expected line still holds all of A8 and two more
         // bytes.
         b.pump.actionAtAck = 3;
         b.pump.ackAction = b.stopPress();
         // The expected calls show only the termination, with no completion from this reply.
         b.pump.afterStart = {R::byte(31)};
     },
     .simulated = SimulatedPump{.startMm = {0, 0}, .stopAt = 3ms},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "timer A stop", "timer B stop",
               "status B Program Terminated", "status A Program Terminated", "message Program Terminated", "box A on",
               "box B on"},
     .sent = line({{5, 10}, A8, {15, 20}}), .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "A only, operator clears A during the run: far limit no longer ends it",
     .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) {
         // The deselection is the first scripted reply, so it is done before the far-limit byte,
         // and a last byte follows 50 ms later. The expected calls equal those of the A-only
         // far-limit scenario, in which A stays selected.
         b.pump.afterStart = {b.setSelected(Channel::A, 0), R::byte(35), R::silence(50), R::byte(30)};
     },
     .simulated = SimulatedPump{.startMm = {NEAR_END_A, 0}, .deselectAAt = 100ms},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "status A Far Limit Reached", "timer A stop",
               "timer A stop", "timer B stop", "message SyringePumpA Far Limit Reached", "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::FarLimit, .stopRequestedAfter = true},
    {.name = "silent pump", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.answersProbe = false; },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = silentPump()},
     .calls = {"status B " + NC, "status A " + NC, "message " + NC},
     .sent = {5}, .outcome = JobOutcome::NotConnected, .stopRequestedAfter = false, .within = 25ms},
    {.name = "dropped parameter acknowledgement", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.droppedAck = 5; },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = droppedParameterAck(5)},
     .calls = {"status B " + NC, "status A " + NC, "message " + NC, "box A on", "box B on"},
     .sent = line({{5, 10}, {0x01, 0xF4, 0x00, 0x00, 0x0E}}), .outcome = JobOutcome::NotConnected, .stopRequestedAfter = true, .within = 3100ms},
    {.name = "dropped select of B after A went through", .job = Job::Run, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.droppedAck = 9; },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = droppedAck(11)},
     .calls = {"status A Moving Forward", "box B off", "status B " + NC, "status A " + NC, "message " + NC,
               "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {40}}), .outcome = JobOutcome::NotConnected, .stopRequestedAfter = true, .within = 3100ms},
    {.name = "noise in place of an acknowledgement", .job = Job::Run, .selectedA = 0, .selectedB = 1,
     .scripted = [](JobBench& b) {
         // With A unselected, acknowledgement index 0 is B's select. The simulated twin drops the
         // 2nd from power-up, which is the same select.
         b.pump.droppedAck = 0;
         // Even with this idleByte set, the expected line stops at the select and the job ends
         // NotConnected within 3100 ms.
         b.port.idleByte = 31;
     },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = droppedAck(2, 2000)},
     .calls = {"status B " + NC, "status A " + NC, "message " + NC, "box A on", "box B on"},
     .sent = {5, 40}, .outcome = JobOutcome::NotConnected, .stopRequestedAfter = true, .within = 3100ms},
    {.name = "noise before the acknowledgements is discarded", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) {
         // Index 0 is A's select, so the three bytes are queued on the port ahead of its
         // acknowledgement.
         b.pump.actionAtAck = 0;
         b.pump.ackAction = [&b] { b.port.queue({R::byte(31), R::byte(35), R::byte(1)}); };
         // The expected calls hold no status beyond Moving Forward and no message from the queued
         // bytes. The single byte after the start ends the job as Ended.
         b.pump.afterStart = {R::byte(30)};
     },
     .simulated = std::nullopt,
     .calls = {"status A Moving Forward", "box B off", "timer A start", "timer A stop", "timer B stop", "box A on",
               "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::Ended, .stopRequestedAfter = true},
    {.name = "hang-up mid-run", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.afterStart = {R::silence(50), R::lineFailure()}; },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = hangUpAfter(5s)},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "timer A stop", "timer B stop",
               "status B " + NC, "status A " + NC, "message " + NC, "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {15}}), .outcome = JobOutcome::LineFailed, .stopRequestedAfter = true, .within = 5100ms},
    {.name = "stop not confirmed", .job = Job::Run, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) {
         // With the stop never confirmed, the job ends StopNotConfirmed within 4100 ms. STOP comes
         // 500 ms into the script; the simulated twin presses it at 1 s and drops the 11th
         // acknowledgement, which is the stop's.
         b.pump.confirmsStop = false;
         b.pump.afterStart = {R::silence(500), b.pressStop()};
     },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = droppedAck(11), .stopAt = 1s},
     .calls = {"status A Moving Forward", "box B off", "timer A start", "timer A stop", "timer B stop",
               "status B " + SNC, "status A " + SNC, SNC_MESSAGE, "box A on", "box B on"},
     .sent = line({{5, 10}, A8, {15, 20}}), .outcome = JobOutcome::StopNotConfirmed, .stopRequestedAfter = true, .within = 4100ms},

    {.name = "home B only completes", .job = Job::Home, .selectedA = 0, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterHome = {R::silence(30), R::byte(50)}; },
     .simulated = SimulatedPump{.startMm = {0, 10}},
     .calls = {"status B Moving Return", "status A Ready", "box B off", "status A Program Completed",
               "status B Program Completed", "box A on", "box B on", "message Program Completed"},
     .sent = {5, 27}, .outcome = JobOutcome::Completed, .stopRequestedAfter = true},
    {.name = "home both completes", .job = Job::Home, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterHome = {R::byte(35), R::byte(50)}; },
     .simulated = SimulatedPump{.startMm = {20, 10}, .faults = noisy(100)},
     .calls = {"status A Moving Return", "status B Moving Return", "box A off", "box B off",
               "status A Program Completed", "status B Program Completed", "box A on", "box B on",
               "message Program Completed"},
     .sent = {5, 25}, .outcome = JobOutcome::Completed, .stopRequestedAfter = true},
    {.name = "home A only, STOP", .job = Job::Home, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.afterHome = {R::silence(40), b.pressStop()}; },
     .simulated = SimulatedPump{.startMm = {30, 0}, .stopAt = 1s},
     .calls = {"status A Moving Return", "status B Ready", "box A off", "status A Program Terminated",
               "status B Ready", "box A on", "message Program Terminated"},
     .sent = {5, 26, 20}, .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "home both, STOP", .job = Job::Home, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterHome = {b.pressStop()}; },
     .simulated = SimulatedPump{.startMm = {30, 30}, .stopAt = 0ms},
     .calls = {"status A Moving Return", "status B Moving Return", "box A off", "box B off",
               "status A Program Terminated", "status B Program Terminated", "box A on", "box B on",
               "message Program Terminated"},
     .sent = {5, 25, 20}, .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "home, STOP arriving with the home-done byte", .job = Job::Home, .selectedA = 0, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterHome = {R::silence(3), b.pressStop(), R::byte(50)}; },
     .simulated = std::nullopt,
     .calls = {"status B Moving Return", "status A Ready", "box B off", "status B Program Terminated",
               "status A Ready", "box B on", "message Program Terminated"},
     .sent = {5, 27, 20}, .outcome = JobOutcome::Terminated, .stopRequestedAfter = true},
    {.name = "home, silent pump", .job = Job::Home, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) { b.pump.answersProbe = false; },
     .simulated = SimulatedPump{.startMm = {0, 0}, .faults = silentPump()},
     .calls = {"status B " + NC, "status A " + NC, "message " + NC},
     .sent = {5}, .outcome = JobOutcome::NotConnected, .stopRequestedAfter = false, .within = 25ms},
    {.name = "home, stop not confirmed", .job = Job::Home, .selectedA = 1, .selectedB = 0,
     .scripted = [](JobBench& b) {
         // In a home job the stop confirmation is the 2nd acknowledgement from power-up, so
         // droppedAck(2) below removes it.
         b.pump.confirmsStop = false;
         b.pump.afterHome = {R::silence(10), b.pressStop()};
     },
     .simulated = SimulatedPump{.startMm = {30, 0}, .faults = droppedAck(2), .stopAt = 1s},
     .calls = {"status A Moving Return", "status B Ready", "box A off", "status B " + SNC, "status A " + SNC,
               SNC_MESSAGE, "box A on"},
     .sent = {5, 26, 20}, .outcome = JobOutcome::StopNotConfirmed, .stopRequestedAfter = true, .within = 4100ms},
    {.name = "home, hang-up", .job = Job::Home, .selectedA = 1, .selectedB = 1,
     .scripted = [](JobBench& b) { b.pump.afterHome = {R::silence(10), R::lineFailure()}; },
     .simulated = SimulatedPump{.startMm = {30, 30}, .faults = hangUpAfter(1s)},
     .calls = {"status A Moving Return", "status B Moving Return", "box A off", "box B off", "status B " + NC,
               "status A " + NC, "message " + NC, "box A on", "box B on"},
     .sent = {5, 25}, .outcome = JobOutcome::LineFailed, .stopRequestedAfter = true, .within = 1100ms},
};

// Every box the job disabled is enabled again by its end.
void expectBoxesEnabled(const Calls& calls)
{
    // A box that was never changed passes; on failure the last change is printed.
    for (const char* box : {"box A ", "box B "}) {
        std::string last;
        for (const auto& call : calls)
            if (call.rfind(box, 0) == 0)
                last = call;
        EXPECT_TRUE(last.empty() || last.ends_with(" on")) << last;
    }
}

// The outcome is told once, as soon as it is known: before any message, so
// that nothing waits on an operator to record it.
void expectEndBeforeMessages(const Calls& withEnd, JobOutcome outcome)
{
    // Builds a predicate that tests a call's prefix.
    const auto startsWith = [](const char* prefix) {
        return [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; };
    };
    EXPECT_EQ(std::ranges::count_if(withEnd, startsWith("ended ")), 1);
    const auto end = std::ranges::find_if(withEnd, startsWith("ended "));
    // ASSERT stops the test before end is dereferenced when no outcome was recorded.
    ASSERT_NE(end, withEnd.end());
    EXPECT_EQ(*end, std::string("ended ") + jobOutcomeName(outcome));
    // With no message at all, find_if returns the end iterator, which any found outcome precedes,
    // so jobs that show no message pass.
    EXPECT_LT(end, std::ranges::find_if(withEnd, startsWith("message ")));
}

// Runs the scenario's job on the rig and checks how it ended.
void runAndExpect(const Scenario& s, JobRig& rig, const std::function<Bytes()>& sentBytes,
                  const std::function<std::chrono::nanoseconds()>& elapsedTime)
{
    // The sent bytes and elapsed time are read through callbacks after the job, since the two port
    // types expose them under different names.
    rig.runJob(s.job, PLANS);
    const JobFlags& flags = rig.flags;
    const Bytes sent = sentBytes();
    const std::chrono::nanoseconds elapsed = elapsedTime();
    EXPECT_EQ(rig.outcome, s.outcome);
    EXPECT_EQ(rig.events.calls(), s.calls);
    EXPECT_EQ(sent, s.sent);
    // Both job flags must be down, whatever the job kind and outcome.
    EXPECT_FALSE(flags.runActive);
    EXPECT_FALSE(flags.homeActive);
    EXPECT_EQ(flags.stopRequested, s.stopRequestedAfter);
    EXPECT_LE(elapsed, s.within);
    expectBoxesEnabled(rig.events.calls());
    // callsWithEnd adds the "ended " entries; calls() must lack them, or the call lists compared
    // above could not match.
    expectEndBeforeMessages(rig.events.callsWithEnd(), s.outcome);
}

// Prints a scenario by its name in gtest output.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The scenarios that have a pump of the kind.
std::vector<Scenario> scenariosWith(std::function<bool(const Scenario&)> has)
{
    // Copies the matching entries in table order.
    std::vector<Scenario> with;
    for (const Scenario& s : SCENARIOS)
        if (has(s))
            with.push_back(s);
    return with;
}

// One table feeds two suites; the scripted pump and the simulated controller each get the
// scenarios they can play.
class ScriptedPumpScenario : public testing::TestWithParam<Scenario> {};
class SimulatedControllerScenario : public testing::TestWithParam<Scenario> {};

TEST_P(ScriptedPumpScenario, Job)
{
    const Scenario& s = GetParam();
    JobBench bench;
    // Selections go through the events, since the bench's rig was built with none selected.
    bench.rig.events.select(Channel::A, s.selectedA);
    bench.rig.events.select(Channel::B, s.selectedB);
    // Non-null here, because this suite holds only scenarios that set it.
    s.scripted(bench);
    // From here on, the configured pump answers each byte the runner sends.
    bench.pump.attach(bench.port);
    runAndExpect(s, bench.rig, [&] { return bench.port.sent(); }, [&] { return bench.port.elapsed(); });
    EXPECT_FALSE(bench.port.ranAway());
}

TEST_P(SimulatedControllerScenario, Job)
{
    // Has a value, because this suite is filtered on it.
    const Scenario& s = GetParam();
    PumpControllerOptions options;
    options.startMm = s.simulated->startMm;
    options.faults = s.simulated->faults;
    SimulatedPumpPort port(options);
    JobRig rig(port, s.selectedA, s.selectedB);
    // Operator actions are registered on the port's clock before the job, so they fire during
    // runJob.
    if (s.simulated->stopAt)
        port.at(*s.simulated->stopAt, rig.stopPress());
    if (s.simulated->deselectAAt)
        port.at(*s.simulated->deselectAAt, rig.deselect(Channel::A));
    runAndExpect(s, rig, [&] { return port.sentBytes(); }, [&] { return port.elapsed(); });
}

// A scenario with both a script and a simulation runs in both suites.
INSTANTIATE_TEST_SUITE_P(Jobs, ScriptedPumpScenario,
                         testing::ValuesIn(scenariosWith([](const Scenario& s) { return bool(s.scripted); })),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Jobs, SimulatedControllerScenario,
                         testing::ValuesIn(scenariosWith([](const Scenario& s) { return s.simulated.has_value(); })),
                         CaseName());

// A job holds the plans it was started with, whatever RUN writes afterwards.
TEST(JobsTest, RunJobKeepsThePlansItWasStartedWith)
{
    JobBench bench;
    bench.rig.events.select(Channel::A, 1);
    bench.pump.afterStart = {R::byte(30)};
    bench.pump.attach(bench.port);
    // A mutable copy, so the test can change it after the job is started.
    std::array<RunPlan, 2> plans = PLANS;
    // The run job is queued behind this empty job on the link.
    bench.rig.link.post([](PumpPort&) {});
    bench.rig.runner.startRunJob(plans);
    // Overwritten after startRunJob has returned. The expected bytes below are still A8, the bytes
    // for the plans as they were at the start.
    plans[0] = RunPlan{2, 1, 1};
    // Waits for both posted jobs before the bytes are read.
    bench.rig.link.waitUntilIdle();
    EXPECT_EQ(bench.port.sent(), line({{5, 10}, A8, {15}}));
}

// One call of homeCommand: the flags and selections before it, the refusal it must return (none
// when it starts a job), and whether it posts a job.
struct CommandCase {
    const char* name;
    bool runActive;
    bool homeActive;
    int selectedA;
    int selectedB;
    std::optional<std::string> refusal;
    bool startsHome;
};

const CommandCase HOME_COMMAND_CASES[] = {
    {.name = "neither selected", .runActive = false, .homeActive = false, .selectedA = 0, .selectedB = 0,
     .refusal = "Please Select a Syringe Pump", .startsHome = false},
    {.name = "run active", .runActive = true, .homeActive = false, .selectedA = 1, .selectedB = 1,
     .refusal = "One Program Already Running", .startsHome = false},
    {.name = "home active", .runActive = false, .homeActive = true, .selectedA = 1, .selectedB = 0,
     .refusal = "One Program Already Running", .startsHome = false},
    {.name = "B selected", .runActive = false, .homeActive = false, .selectedA = 0, .selectedB = 1,
     .refusal = std::nullopt, .startsHome = true},
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class HomeCommandCase : public testing::TestWithParam<CommandCase> {};

TEST_P(HomeCommandCase, RefusesOrStartsAHomeJob)
{
    const CommandCase& c = GetParam();
    JobFlags flags;
    flags.runActive = c.runActive;
    flags.homeActive = c.homeActive;
    // Set beforehand to show whether homeCommand clears it; the expectation below keeps it only
    // while a job is active.
    flags.stopRequested = true;
    DosingState state;
    state.record(Channel::A).selected = c.selectedA;
    state.record(Channel::B).selected = c.selectedB;
    RecordingEvents events;
    // Counts posts without running them, so no port or pump is needed.
    struct CountingQueue : JobQueue {
        int posted = 0;
        void post(std::function<void(PumpPort&)>) override { ++posted; }
    } jobs;
    JobRunner runner(flags, events, jobs);
    // nullopt means the home job was started.
    EXPECT_EQ(homeCommand(flags, state, runner), c.refusal);
    // A stop the active job has yet to act on stays; any other is cleared.
    EXPECT_EQ(flags.stopRequested.load(), c.runActive || c.homeActive);
    EXPECT_EQ(jobs.posted, c.startsHome ? 1 : 0);
    // A started home job is marked active by homeCommand itself; an already active flag stays up.
    EXPECT_EQ(flags.homeActive, c.homeActive || c.startsHome);
}

INSTANTIATE_TEST_SUITE_P(Jobs, HomeCommandCase, testing::ValuesIn(HOME_COMMAND_CASES),
                         CaseName());

// The job is marked active before its thread can run, so a second start is refused.
TEST(JobsTest, StartMarksTheJobActiveBeforePosting)
{
    JobFlags flags;
    RecordingEvents events;
    // Records runActive at the moment of posting instead of running the job.
    struct CheckingQueue : JobQueue {
        JobFlags* flags = nullptr;
        bool activeWhenPosted = false;
        void post(std::function<void(PumpPort&)>) override { activeWhenPosted = flags->runActive; }
    } jobs;
    jobs.flags = &flags;
    JobRunner runner(flags, events, jobs);
    // The check depends on startRunJob raising runActive before it posts, not after.
    runner.startRunJob(PLANS);
    EXPECT_TRUE(jobs.activeWhenPosted);
}

TEST(JobsTest, StopCommandActsOnlyWhileAJobIsActive)
{
    JobFlags flags;
    // With no job active, a STOP leaves the flag down.
    stopCommand(flags);
    EXPECT_FALSE(flags.stopRequested);
    // A home job counts as active just as a run does.
    flags.homeActive = true;
    stopCommand(flags);
    EXPECT_TRUE(flags.stopRequested);
}

} // namespace

// A port whose closing the device holds up until released, as a wedged adapter's does.
class PortThatHoldsItsClosing : public PumpPort {
public:
    // Owns copies of the release signal and the closed promise, so its destructor can run after
    // the test's scope has ended.
    PortThatHoldsItsClosing(std::shared_future<void> released, std::shared_ptr<std::promise<void>> closed)
        : released_(std::move(released)), closed_(std::move(closed))
    {
    }
    // Blocks until the test releases it, then reports the close; a JobThread whose end waited for
    // this would hang.
    ~PortThatHoldsItsClosing() override
    {
        released_.wait();
        closed_->set_value();
    }
    // Sends nothing and never has a byte, so jobs that use the port see an idle line.
    void sendByte(std::uint8_t) override {}
    Poll pollByte() override { return Poll::empty(); }
    Poll waitByte(TimePoint) override { return Poll::empty(); }
    void wake() override {}
    void discardInput() override {}

private:
    std::shared_future<void> released_;
    std::shared_ptr<std::promise<void>> closed_;
};

// The link's end runs every job posted, then leaves a port that will not close
// to the process's end instead of holding the program's exit.
TEST(JobThreadEnd, RunsItsJobsAndLeavesAPortThatWillNotClose)
{
    // Released only after the link is gone, so any wait on the port's closing is still blocked
    // when the scope ends.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto closed = std::make_shared<std::promise<void>>();
    std::future<void> portClosed = closed->get_future();
    int jobsRun = 0;
    {
        // The factory hands the port its own copies of released and closed.
        JobThread link([&] { return std::make_unique<PortThatHoldsItsClosing>(released, closed); });
        // Two jobs are posted and not awaited; the link's end must run both.
        link.post([&jobsRun](PumpPort&) { ++jobsRun; });
        link.post([&jobsRun](PumpPort&) { ++jobsRun; });
    }
    // Read after the link is destroyed, so both jobs ran before its end returned.
    EXPECT_EQ(jobsRun, 2);
    // A zero wait shows the port had not finished closing when the link's end returned.
    EXPECT_EQ(portClosed.wait_for(0s), std::future_status::timeout);
    // Lets the held destructor finish; without it the wait below would never return.
    release.set_value();
    // Waits until the destructor has reported the close, so it does not outlast the test.
    portClosed.wait();
}
