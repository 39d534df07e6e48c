#include "job_rig.h"
#include "simulated_pump_port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// How long a channel's plunger moved by the simulated pump's own step count.
double movedMilliseconds(const SimulatedPumpPort& port, Channel channel, const RunPlan& plan)
{
    const double rate = PumpController::stepRate(static_cast<std::uint16_t>(plan.timerCount),
                                                 static_cast<std::uint16_t>(plan.prescaler));
    return double(port.pump().forwardSteps(channel)) / rate * 1000;
}

struct Expected {
    bool lowerBound = false;
    // How far below the pump's own time a lower bound may lie (ms).
    double slack = 1;
};

struct MotionCase {
    std::string name;
    std::array<RunPlan, 2> plans;
    std::array<double, 2> startMm{0, 0};
    int dropAcknowledgement = 0;
    std::function<void(SimulatedPumpPort&, JobRig&)> during;  // set up in virtual time
    std::array<std::optional<Expected>, 2> expected;
};

class RunMotionTest : public testing::TestWithParam<MotionCase> {};

// The job's time moved matches the pump's steps to a millisecond and a step;
// a lower bound never exceeds them.
TEST_P(RunMotionTest, TimeMovedMatchesThePumpsSteps)
{
    const MotionCase& c = GetParam();
    PumpControllerOptions options;
    options.startMm = c.startMm;
    options.faults.dropAcknowledgement = c.dropAcknowledgement;
    SimulatedPumpPort port(options);
    JobRig rig(port, c.plans[0].durationSeconds > 0, c.plans[1].durationSeconds > 0);
    if (c.during)
        c.during(port, rig);
    std::optional<JobResult> result;
    rig.runner.startRunJob(c.plans, [&result](const JobResult& r) { result = r; });
    rig.link.waitUntilIdle();

    ASSERT_TRUE(result);
    for (Channel channel : {Channel::A, Channel::B}) {
        const auto& expected = c.expected[channelIndex(channel)];
        const auto& moved = result->moved[channelIndex(channel)];
        ASSERT_EQ(moved.has_value(), expected.has_value()) << int(channelIndex(channel));
        if (!moved)
            continue;
        const double pump = movedMilliseconds(port, channel, c.plans[channelIndex(channel)]);
        EXPECT_EQ(moved->lowerBound, expected->lowerBound);
        EXPECT_LE(double(moved->milliseconds), pump + 1) << "the pump moved " << pump << " ms";
        EXPECT_GE(double(moved->milliseconds), pump - expected->slack) << "the pump moved " << pump << " ms";
    }
}

const RunPlan TWO_SECONDS{500, 8, 2};   // 4000 steps/s
const RunPlan TEN_SECONDS{500, 8, 10};
const RunPlan ONE_SECOND_SLOW{1000, 64, 1};  // 250 steps/s

std::function<void(SimulatedPumpPort&, JobRig&)> stopAt(std::chrono::nanoseconds moment)
{
    return [moment](SimulatedPumpPort& port, JobRig& rig) { port.at(moment, rig.stopPress()); };
}

const MotionCase cases[] = {
    {.name = "CompletedRunsTheirDuration",
     .plans = {TWO_SECONDS, ONE_SECOND_SLOW},
     .during = {},
     .expected = {Expected{}, Expected{}}},
    // 0.1 mm before the end: 899 steps, 224.75 ms.
    {.name = "FarLimitBetweenWholeSeconds",
     .plans = {TEN_SECONDS, RunPlan{}},
     .startMm = {59.9, 0},
     .during = {},
     .expected = {Expected{}, std::nullopt}},
    {.name = "ConfirmedStopEndsAtItsSend",
     .plans = {TEN_SECONDS, TEN_SECONDS},
     .during = stopAt(4'330'700us),
     .expected = {Expected{}, Expected{}}},
    {.name = "StopAfterOneChannelCompleted",
     .plans = {TEN_SECONDS, ONE_SECOND_SLOW},
     .during = stopAt(2'718'281us),
     .expected = {Expected{}, Expected{}}},
    // The stop's acknowledgement (the 11th) never comes: the three seconds of
    // waiting for it do not count.
    {.name = "UnconfirmedStopIsALowerBoundToItsSend",
     .plans = {TEN_SECONDS, RunPlan{}},
     .dropAcknowledgement = 11,
     .during = stopAt(1'333'333us),
     .expected = {Expected{.lowerBound = true, .slack = 2}, std::nullopt}},
    // B's completion at 1 s is the last the job heard before the cable went.
    {.name = "LineFailureIsALowerBoundToTheLastByteHeard",
     .plans = {TEN_SECONDS, ONE_SECOND_SLOW},
     .during = [](SimulatedPumpPort& port, JobRig&) { port.at(2500ms, [&port] { port.hangUp(); }); },
     .expected = {Expected{.lowerBound = true, .slack = 1600}, Expected{}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunMotionTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

// The clock alone: spans end at the first end known, and a span never passes
// the channel's duration.
TEST(RunMotionClock, FirstEndCountsAndTheDurationCaps)
{
    using TimePoint = RunMotionClock::TimePoint;
    const TimePoint t0{};
    RunMotionClock clock;
    clock.started({true, true}, {2, 10}, t0);
    clock.ended(Channel::A, t0 + 2500ms);  // late: kept to the 2 s duration
    clock.ended(Channel::A, t0 + 2600ms);
    clock.heard(t0 + 3000ms);
    clock.lineLost();
    EXPECT_EQ(clock.motion()[0], (ChannelMotion{2000, false}));
    EXPECT_EQ(clock.motion()[1], (ChannelMotion{3000, true}));
}

} // namespace
