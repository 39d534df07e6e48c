/*
 * Drives the simulated pump controller with bytes at set virtual times, then checks the bytes it
 * answers, when it answers them, and where its plungers end up. Scenario tables feed bytes through
 * advanceTo and receive, then collect takeOutput. The timing tests use advance, positionSteps,
 * forwardSteps and takeEndedRuns to check step rates, limits, homing, stop and per-run travel.
 * Options set start positions, the reply delay and faults such as silence, dropped
 * acknowledgements, noise and a hang-up.
 */
#include "pump_controller.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Duration = PumpController::Duration;

namespace {

// The eight parameter bytes as the host sends them.
Bytes parameterBlock(std::uint16_t count, std::uint32_t hundredths, std::uint16_t prescaler)
{
    // High byte first: the 16-bit count, then the 32-bit hundredths, then the 16-bit prescaler;
    // count 500 becomes 0x01, 0xF4, as the decoding test further down reads it back.
    return {std::uint8_t(count >> 8), std::uint8_t(count),
            std::uint8_t(hundredths >> 24), std::uint8_t(hundredths >> 16), std::uint8_t(hundredths >> 8), std::uint8_t(hundredths),
            std::uint8_t(prescaler >> 8), std::uint8_t(prescaler)};
}

// Parts are appended in the order given; a braced list such as {15} is a one-byte part.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The pump sends one of these per parameter byte received; the fault cases drop single ones of
// them.
const Bytes acks{1, 2, 3, 4, 5, 6, 7, 8};

// count 500 at prescaler 8: 4000 steps per second.
Bytes selectA(std::uint32_t hundredths) { return join({{10}, parameterBlock(500, hundredths, 8)}); }
// hundredths is the run time in hundredths of a second: selectB(150) runs 1.5 s, which is 6000
// steps at 4000 per second, as a timing test below shows.
Bytes selectB(std::uint32_t hundredths) { return join({{40}, parameterBlock(500, hundredths, 8)}); }
// The reply to a select byte, followed by one acknowledgement per parameter byte.
const Bytes ackedA = join({{20}, acks});
const Bytes ackedB = join({{80}, acks});

struct Step {
    // An absolute virtual time handed to advanceTo, not a delay after the previous step.
    Duration at;
    Bytes send;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    // The absolute time the pump is advanced to before its output is collected.
    Duration until;
    Bytes expected;
    PumpControllerOptions options{};
};

PumpControllerOptions startingAt(double aMm, double bMm)
{
    // Positions are in millimetres of stroke; values outside the stroke are clamped, as the
    // options test shows.
    PumpControllerOptions o;
    o.startMm = {aMm, bMm};
    return o;
}

template <typename Set>
PumpControllerOptions withFault(Set set)
{
    // Only the faults are set; every other option keeps its default.
    PumpControllerOptions o;
    set(o.faults);
    return o;
}

PumpControllerOptions silentPump() { return withFault([](PumpFaults& f) { f.silent = true; }); }
PumpControllerOptions droppingAck(int n) { return withFault([n](PumpFaults& f) { f.dropAcknowledgement = n; }); }
PumpControllerOptions droppingParameterAck(int p) { return withFault([p](PumpFaults& f) { f.dropParameterAck = p; }); }
PumpControllerOptions noisy(double rate) { return withFault([rate](PumpFaults& f) { f.noisePerSecond = rate; }); }
PumpControllerOptions hangingUpAfter(Duration t) { return withFault([t](PumpFaults& f) { f.hangUpAfter = t; }); }

Bytes outputOf(const Scenario& s)
{
    // Only the output bytes are compared; the times they carry are checked by the timing tests.
    PumpController pump(s.options);
    for (const auto& step : s.steps) {
        pump.advanceTo(step.at);
        for (auto b : step.send)
            pump.receive(b);
    }
    pump.advanceTo(s.until);
    Bytes out;
    for (const auto& o : pump.takeOutput())
        out.push_back(o.byte);
    return out;
}

class PumpScenario : public testing::TestWithParam<Scenario> {};

TEST_P(PumpScenario, SendsTheExpectedBytes)
{
    EXPECT_EQ(outputOf(GetParam()), GetParam().expected);
}

// At 59.9 mm of a 60 mm stroke, 0.1 mm (899 steps) are left: at 4000 steps/s
// the far limit comes after about 0.22 s.
const Scenario scenarios[] = {
    {"ConnectProbe", {{0s, {5}}}, 1s, {10}},
    {"SelectAndParameters", {{0s, join({selectA(100), selectB(100)})}}, 1s, join({ackedA, ackedB})},
    {"ParameterBytesAreDataEvenWhenTheyLookLikeCommands", {{0s, join({{10}, {20, 15, 5, 25, 40, 10, 26, 27}})}}, 1s, ackedA},
    {"RunOfAEndsWithCompletionThenRunEnd", {{0s, join({{5}, selectA(100), {15}})}}, 5s, join({{10}, ackedA, {31, 30}})},
    {"RunOfBOnly", {{0s, join({{5}, selectB(100), {15}})}}, 5s, join({{10}, ackedB, {32, 30}})},
    {"RunOfBothEndsAfterTheLongerChannel", {{0s, join({selectA(200), selectB(100), {15}})}}, 5s, join({ackedA, ackedB, {32, 31, 30}})},
    {"BothEndingTogetherReportAFirst", {{0s, join({selectB(100), selectA(100), {15}})}}, 5s, join({ackedB, ackedA, {31, 32, 30}})},
    {"RunEndWaitsForTheLastChannel", {{0s, join({selectA(100), selectB(300), {15}})}}, 2s, join({ackedA, ackedB, {31}})},
    {"FarLimitBeforeTheDurationEnds", {{0s, join({selectA(1000), {15}})}}, 20s, join({ackedA, {35, 30}}), startingAt(59.9, 0)},
    {"FarLimitOfBOnly", {{0s, join({selectA(100), selectB(1000), {15}})}}, 20s, join({ackedA, ackedB, {36, 31, 30}}), startingAt(0, 59.9)},
    {"FarLimitOnBothChannels", {{0s, join({selectA(1000), selectB(1000), {15}})}}, 20s, join({ackedA, ackedB, {35, 36, 30}}), startingAt(59.9, 59.9)},
    {"PlungerAlreadyAtTheFarLimit", {{0s, join({selectA(100), {15}})}}, 1ms, join({ackedA, {35, 30}}), startingAt(60, 0)},
    {"ZeroDurationCompletesAtOnce", {{0s, join({selectA(0), {15}})}}, 0s, join({ackedA, {31, 30}})},
    {"StartWithNothingSentEndsAtOnce", {{0s, {15}}}, 1s, {30}},
    {"ConnectForgetsParametersNotStarted", {{0s, join({selectA(100), {5, 15}})}}, 5s, join({ackedA, {10, 30}})},
    {"StopDuringRun", {{0s, join({selectA(1000), {15}})}, {1s, {20}}}, 20s, join({ackedA, {30}})},
    {"StopWhenIdleAnswersRunEnd", {{0s, {20}}}, 1s, {30}},
    {"StopAfterHomingAnswersHomeDone", {{0s, {25}}, {1s, {20}}}, 2s, {50, 50}},
    {"BytesOutOfPlaceDuringRunAreIgnored", {{0s, join({selectA(200), {15}})}, {1s, {10, 40, 15, 25, 26, 27, 99}}}, 5s, join({ackedA, {31, 30}})},
    {"ProbeIsAnsweredDuringRun", {{0s, join({selectA(200), {15}})}, {1s, {5}}}, 5s, join({ackedA, {10, 31, 30}})},
    {"UnknownBytesWhenIdleAreIgnored", {{0s, {0, 1, 8, 30, 50, 80, 255}}}, 1s, {}},
    {"HomeBoth", {{0s, {25}}}, 20s, {50}, startingAt(30, 10)},
    {"HomeA", {{0s, {26}}}, 20s, {50}, startingAt(30, 10)},
    {"HomeB", {{0s, {27}}}, 20s, {50}, startingAt(30, 10)},
    {"HomeWhenAlreadyHomeAnswersAtOnce", {{0s, {25}}}, 0s, {50}},
    {"StopDuringHoming", {{0s, {25}}, {1s, {20}}}, 20s, {50}, startingAt(30, 30)},
    {"CommandsDuringHomingAreIgnored", {{0s, {26}}, {1s, join({selectA(100), {15}})}}, 20s, {50}, startingAt(30, 0)},
    {"HalfSentParametersAreDroppedAfterAPause", {{0s, {10, 0, 1, 0}}, {2s, {5}}}, 3s, {20, 1, 2, 3, 10}},
    {"ParametersWithShortPausesAreKept", {{0s, {10, 0, 1, 0}}, {900ms, {0, 0, 100}}, {1800ms, {0, 8}}}, 3s, ackedA},
    {"SilentPumpSendsNothing", {{0s, join({{5}, selectA(100), {15}})}}, 5s, {}, silentPump()},
    {"DropsTheThirdAcknowledgement", {{0s, join({{5}, selectA(100)})}}, 1s, {10, 20, 2, 3, 4, 5, 6, 7, 8}, droppingAck(3)},
    {"DropsTheAckOfParameterFour", {{0s, join({selectA(100), selectA(100)})}}, 1s, {20, 1, 2, 3, 5, 6, 7, 8, 20, 1, 2, 3, 5, 6, 7, 8}, droppingParameterAck(4)},
    {"DroppedStopConfirmation", {{0s, join({selectA(1000), {15}})}, {1s, {20}}}, 20s, ackedA, droppingAck(10)},
    {"NoiseAtItsRate", {}, 1s, {0x55, 0xAA, 0x99, 0x55}, noisy(4)},
    {"NoiseBetweenReplies", {{300ms, {5}}}, 1s, {0x55, 10, 0xAA, 0x99, 0x55}, noisy(4)},
    {"HangUpEndsAllOutput", {{0s, join({selectA(200), {15}})}, {1500ms, {5}}}, 5s, ackedA, hangingUpAfter(1s)},
};

// In these cases A and B ending together report A first, and the run end waits for the later
// channel. During a run a probe and a stop are acted on and the other bytes tried are ignored;
// while homing, selects and starts are ignored. A half-sent block is dropped after a 2 s pause but
// kept across 900 ms pauses. noisy(4) gives four noise bytes in a second, and after a hang-up
// nothing more is sent.
INSTANTIATE_TEST_SUITE_P(Scenarios, PumpScenario, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

void send(PumpController& pump, const Bytes& bytes)
{
    // Every byte is received at the pump's current time; no time passes between them.
    for (auto b : bytes)
        pump.receive(b);
}

struct TimerCase {
    const char* name;
    std::uint16_t count;
    // The block gives channel A a 1000 s run, so only the step rate bounds travel within the times
    // tested.
    std::uint16_t prescaler;
    Duration after;
    std::int64_t steps;
};

class TimerRate : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerRate, StepsChannelAOnly)
{
    const TimerCase& c = GetParam();
    PumpController pump;
    send(pump, join({{10}, parameterBlock(c.count, 100000, c.prescaler), {15}}));
    pump.advance(c.after);
    EXPECT_EQ(pump.positionSteps(Channel::A), c.steps) << c.count << " x " << c.prescaler;
    EXPECT_EQ(pump.positionSteps(Channel::B), 0);
}

// The rate is 16 MHz over count times prescaler, with count 0 counting as 65536. 500 × 8 gives
// 4000 per second, with the 4000th step due exactly at 1 s; 62500 × 256 gives one per second;
// 65536 × 1024 gives about 0.238, so two steps in 10 s.
INSTANTIATE_TEST_SUITE_P(PumpControllerTiming, TimerRate, testing::Values(
    TimerCase{"FourThousandPerSecond", 500, 8, 1s, 4000},                // 16 MHz / 4000
    TimerCase{"OneNanosecondShortOfAStep", 500, 8, 999'999'999ns, 3999}, // short of the 4000th step
    TimerCase{"FastestTimer", 1, 1, 1ms, 16000},
    TimerCase{"CountZeroStandsFor65536", 0, 1024, 10s, 2},               // 0.238 steps/s
    TimerCase{"OneStepPerSecond", 62500, 256, 3s, 3},
    TimerCase{"PrescalerTheTimerLacks", 1000, 3, 10s, 0}),               // no motion
    CaseName());

TEST(PumpControllerTiming, EventsComeAtTheirTimes)
{
    PumpControllerOptions options;
    options.startMm = {59.9, 0};
    PumpController pump(options);
    pump.advanceTo(5s);
    send(pump, join({selectA(1000), selectB(150), {15}}));
    pump.advance(30s);
    const auto out = pump.takeOutput();
    // The two selects with their eight acknowledgements each make 18 bytes, then come A's far
    // limit, B's completion and the run end.
    ASSERT_EQ(out.size(), 21u);
    // 899 steps at 4000 per second: the far limit at 224.75 ms.
    EXPECT_EQ(out[18].byte, 35);
    EXPECT_EQ(out[18].at, 5s + 224750us);
    EXPECT_EQ(out[19].byte, 32);
    // B runs its 1.5 s from the start at 5 s, so its completion and the run end both fall at 6.5
    // s.
    EXPECT_EQ(out[19].at, 6500ms);
    EXPECT_EQ(out[20].byte, 30);
    EXPECT_EQ(out[20].at, 6500ms);
    EXPECT_EQ(pump.positionSteps(Channel::A), pump.strokeSteps());
    // 1.5 s at 4000 steps per second.
    EXPECT_EQ(pump.positionSteps(Channel::B), 6000);
}

TEST(PumpControllerTiming, RepliesComeAfterTheReplyDelay)
{
    PumpControllerOptions options;
    options.replyDelay = 5ms;
    PumpController pump(options);
    send(pump, {5});
    // nextEventTime is an absolute time: the probe reply is due 5 ms after the start.
    EXPECT_EQ(pump.nextEventTime(), Duration(5ms));
    pump.advance(4ms);
    send(pump, {20});
    pump.advance(10ms);
    const auto out = pump.takeOutput();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].byte, 10);
    EXPECT_EQ(out[0].at, 5ms);
    EXPECT_EQ(out[1].byte, 30);
    // The stop sent at 4 ms is answered at 4 + 5 = 9 ms, after the probe reply.
    EXPECT_EQ(out[1].at, 9ms);
}

TEST(PumpControllerTiming, HomingDrivesBackAtHomingSpeed)
{
    PumpController pump(startingAt(10, 2));
    send(pump, {25});
    EXPECT_EQ(pump.mode(), PumpController::Mode::Homing);
    pump.advance(1s);
    EXPECT_NEAR(pump.positionMm(Channel::A), 5.0, 0.001);
    // B, 2 mm out, reached home after 0.4 s and stays there; the single reply byte waits for A as
    // well.
    EXPECT_EQ(pump.positionSteps(Channel::B), 0);
    EXPECT_FALSE(pump.moving(Channel::B));
    EXPECT_TRUE(pump.takeOutput().empty());
    pump.advance(1s);
    const auto out = pump.takeOutput();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].byte, 50);
    EXPECT_EQ(out[0].at, 2s);  // 10 mm at 5 mm/s
    EXPECT_EQ(pump.positionSteps(Channel::A), 0);
    EXPECT_EQ(pump.mode(), PumpController::Mode::Idle);
}

TEST(PumpControllerTiming, HomingOneChannelLeavesTheOtherInPlace)
{
    PumpController pump(startingAt(10, 20));
    send(pump, {27});
    pump.advance(10s);
    // Homing B alone leaves A at its 10 mm.
    EXPECT_NEAR(pump.positionMm(Channel::A), 10.0, 0.001);
    EXPECT_EQ(pump.positionSteps(Channel::B), 0);
}

TEST(PumpControllerTiming, StopHoldsThePlungersWhereTheyAre)
{
    PumpController pump;
    send(pump, join({selectA(1000), selectB(1000), {15}}));
    pump.advance(2500ms);
    send(pump, {20});
    pump.advance(10s);
    // Each channel ran 2.5 s at 4000 steps per second before the stop.
    EXPECT_EQ(pump.positionSteps(Channel::A), 10000);
    EXPECT_EQ(pump.positionSteps(Channel::B), 10000);
    EXPECT_EQ(pump.mode(), PumpController::Mode::Idle);

    // A later run carries on from there.
    send(pump, join({selectA(100), {15}}));
    pump.advance(2s);
    // selectA(100) adds one second, which is 4000 steps.
    EXPECT_EQ(pump.positionSteps(Channel::A), 14000);
}

// Forward travel adds up over runs, the one under way included; homing takes none of it back.
TEST(PumpControllerTiming, CountsForwardTravelOfRunsOnly)
{
    PumpController pump(startingAt(59.9, 1));
    send(pump, join({selectA(1000), selectB(1000), {15}}));
    pump.advance(2500ms);
    send(pump, {20});
    EXPECT_EQ(pump.forwardSteps(Channel::A), 899);  // stopped by its far limit
    // B, starting 1 mm out, runs the full 2.5 s: 10000 steps.
    EXPECT_EQ(pump.forwardSteps(Channel::B), 10000);
    // Homing B moves it back but leaves its forward count as it was.
    send(pump, {27});
    pump.advance(10s);
    send(pump, join({selectB(1000), {15}}));
    pump.advance(250ms);
    // 250 ms more of running adds 1000 steps.
    EXPECT_EQ(pump.forwardSteps(Channel::B), 11000);
    EXPECT_EQ(pump.forwardSteps(Channel::A), 899);
}

// Each run's own travel, however it ends: the same run as above, stopped
// with A at its far limit; a homing and a start with nothing armed are no
// runs; then a run of B alone that ends by itself.
TEST(PumpControllerTiming, TellsEachRunsTravel)
{
    PumpController pump(startingAt(59.9, 1));
    send(pump, join({selectA(1000), selectB(1000), {15}}));
    pump.advance(2500ms);
    // The stop ends the first run; the homing of B and the start with nothing armed add no entry.
    send(pump, {20, 27});
    pump.advance(10s);
    send(pump, {15});
    // selectB(25) runs 0.25 s, which is 1000 steps, and ends by itself within the following
    // second.
    send(pump, join({selectB(25), {15}}));
    pump.advance(1s);
    const auto runs = pump.takeEndedRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].forwardSteps, (std::array<std::int64_t, 2>{899, 10000}));
    EXPECT_EQ(runs[1].forwardSteps, (std::array<std::int64_t, 2>{0, 1000}));
    // Taking the ended runs empties the list.
    EXPECT_TRUE(pump.takeEndedRuns().empty());
}

TEST(PumpControllerTiming, DecodesTheParameterBlock)
{
    PumpController pump;
    send(pump, join({{40}, {0x01, 0xF4, 0x00, 0x00, 0x0E, 0x10, 0x04, 0x00}}));
    // 0x01F4 is 500, 0x00000E10 is 3600 and 0x0400 is 1024; A was never selected and so has no
    // parameters.
    EXPECT_EQ(pump.parameters(Channel::B), (ChannelParameters{500, 3600, 1024}));
    EXPECT_FALSE(pump.parameters(Channel::A));
}

TEST(PumpControllerTiming, StepRate)
{
    EXPECT_DOUBLE_EQ(PumpController::stepRate(500, 8), 4000.0);
    // Count 0 counts as 65536, and a prescaler of 0 gives no steps.
    EXPECT_DOUBLE_EQ(PumpController::stepRate(0, 1), 16e6 / 65536);
    EXPECT_DOUBLE_EQ(PumpController::stepRate(100, 0), 0.0);
}

TEST(PumpControllerOptions, StartPositionIsKeptWithinTheStroke)
{
    // -5 mm clamps to 0, and 500 mm clamps to the full stroke.
    PumpController pump(startingAt(-5, 500));
    EXPECT_EQ(pump.positionSteps(Channel::A), 0);
    EXPECT_EQ(pump.positionSteps(Channel::B), pump.strokeSteps());
    EXPECT_EQ(pump.strokeSteps(), 539400);  // 60 mm at 8990 steps/mm
}

TEST(PumpControllerFaults, HangUpTakesTheLineDown)
{
    PumpController pump(hangingUpAfter(2s));
    // With no traffic, the hang-up itself is the next event.
    EXPECT_EQ(pump.nextEventTime(), Duration(2s));
    pump.advance(1s);
    EXPECT_TRUE(pump.lineUp());
    pump.advance(1s);
    EXPECT_FALSE(pump.lineUp());
    send(pump, {5});
    // Once the line is down, a probe gets no reply.
    EXPECT_TRUE(pump.takeOutput().empty());
}

} // namespace
