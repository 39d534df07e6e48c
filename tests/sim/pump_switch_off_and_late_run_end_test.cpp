// The two pump faults the stale-input tests rest on: a pump switched off,
// and a run end sent late.
#include "pump_controller.h"
#include "simulator_options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Duration = PumpController::Duration;

namespace {

// A run of A, 4000 steps/s for one second.
const Bytes RUN_OF_A = {10, 0x01, 0xF4, 0, 0, 0, 100, 0, 8, 15};
// Acknowledgements the pump gives for the run: 20 for the 10 that opens the block, then 1 to 8 for
// the eight block bytes, so any output after these nine comes from the run itself.
const Bytes ACKS_OF_A = {20, 1, 2, 3, 4, 5, 6, 7, 8};

// One output byte with the controller time it left the pump; the defaulted comparison lets whole
// sequences be checked at once.
struct Timed {
    Duration at;
    std::uint8_t byte;
    bool operator==(const Timed&) const = default;
};

// Every byte is received at the pump's current time before the clock moves, so replies and the run
// are timed from that moment up to `until`.
std::vector<Timed> outputAfter(PumpController& pump, const Bytes& sent, Duration until)
{
    for (auto b : sent)
        pump.receive(b);
    pump.advanceTo(until);
    std::vector<Timed> out;
    for (const auto& o : pump.takeOutput())
        out.push_back({o.at, o.byte});
    return out;
}

TEST(LateRunEnd, ComesThatLongAfterARunThatEndedByItself)
{
    PumpControllerOptions options;
    options.startMm = {59.9, 0};
    options.faults.lateRunEnd = 2s;
    PumpController pump(options);
    const auto out = outputAfter(pump, RUN_OF_A, 5s);
    // Nine acknowledgements, then the far-limit report and the run end it has held back.
    ASSERT_EQ(out.size(), ACKS_OF_A.size() + 2);
    const Timed farLimit = out[out.size() - 2];
    EXPECT_EQ(farLimit.byte, 35);
    EXPECT_EQ(out.back(), (Timed{farLimit.at + 2s, 30}));
    EXPECT_EQ(pump.mode(), PumpController::Mode::Idle);
}

TEST(LateRunEnd, LeavesTheStopConfirmationOnTime)
{
    PumpControllerOptions options;
    options.faults.lateRunEnd = 2s;
    PumpController pump(options);
    outputAfter(pump, RUN_OF_A, 500ms);
    // The first call leaves the pump at 500 ms, so the stop 20 arrives then and its 30 leaves at
    // 500 ms, with no lateRunEnd delay.
    EXPECT_EQ(outputAfter(pump, {20}, 600ms), (std::vector<Timed>{{500ms, 30}}));
}

TEST(LateRunEnd, IsAWallClockOption)
{
    auto parsed = parseSimulatorOptions({"--speed", "10", "--late-run-end", "0.5"});
    ASSERT_TRUE(std::holds_alternative<SimulatorOptions>(parsed));
    // Half a second of wall time at speed 10 is five seconds of controller time.
    EXPECT_EQ(std::get<SimulatorOptions>(parsed).pump.faults.lateRunEnd, Duration(5s));
    // A negative delay is refused even without --speed.
    EXPECT_TRUE(std::holds_alternative<std::string>(parseSimulatorOptions({"--late-run-end", "-1"})));
}

TEST(PowerOff, StopsThePlungersAndTheConversation)
{
    PumpControllerOptions options;
    // Noise is switched on so the empty output below shows that switching off silences noise too.
    options.faults.noisePerSecond = 10;
    PumpController pump(options);
    for (auto b : RUN_OF_A)
        pump.receive(b);
    pump.advanceTo(50ms);
    const auto position = pump.positionSteps(Channel::A);
    // Drops the run's acknowledgements so only what follows the switch-off is checked.
    pump.takeOutput();
    pump.powerOff();
    EXPECT_FALSE(pump.moving(Channel::A));
    EXPECT_TRUE(outputAfter(pump, {5, 20}, 5s).empty());
    EXPECT_EQ(pump.positionSteps(Channel::A), position);
    // Unlike a hang-up, the line stays up while the pump is off.
    EXPECT_TRUE(pump.lineUp());
}

} // namespace
