/*
 * Tests parseSimulatorOptions, which returns either the options or a refusal message as a string.
 * Options given in wall-clock time are scaled by --speed into controller time before they reach
 * the pump settings. The helper parsed turns a refusal into a test failure, and the refused cases
 * run as a parameterised suite named through CaseName.
 */
#include "simulator_options.h"

#include "case_name.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

SimulatorOptions parsed(const std::vector<std::string>& args)
{
    auto result = parseSimulatorOptions(args);
    if (auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        // Default options let the test continue, so its checks report every field that differs.
        return {};
    }
    return std::get<SimulatorOptions>(result);
}

TEST(SimulatorOptions, DefaultsServeANewPseudoTerminalInRealTime)
{
    const auto o = parsed({});
    EXPECT_EQ(o.speed, 1);
    EXPECT_TRUE(o.device.empty());
    EXPECT_EQ(o.pump.strokeMm, 60);
    EXPECT_EQ(o.pump.parameterTimeout, 1s);
    EXPECT_FALSE(o.pump.faults.silent);
    // hangUpAfter tests false when no hang-up is set.
    EXPECT_FALSE(o.pump.faults.hangUpAfter);
    EXPECT_EQ(o.pump.faults.noisePerSecond, 0);
    EXPECT_FALSE(o.pace);
    EXPECT_TRUE(o.byteLog.empty());
}

TEST(SimulatorOptions, WallClockTimesBecomeControllerTime)
{
    // At speed 60, 30 noise bytes per wall second become 0.5 per controller second, 2.5 s becomes
    // 150 s, the 1 s default parameter timeout becomes 60 s, and 4 ms becomes 240 ms.
    const auto o = parsed({"--speed", "60", "--noise", "30", "--hang-up-after", "2.5", "--reply-delay-ms", "4"});
    EXPECT_EQ(o.speed, 60);
    EXPECT_DOUBLE_EQ(o.pump.faults.noisePerSecond, 0.5);
    EXPECT_EQ(o.pump.faults.hangUpAfter, std::chrono::nanoseconds(150s));
    EXPECT_EQ(o.pump.parameterTimeout, 60s);
    EXPECT_EQ(o.pump.replyDelay, 240ms);
}

TEST(SimulatorOptions, EachOptionSetsItsValue)
{
    // --version only sets its flag; the options around it are still parsed.
    const auto o = parsed({"--device", "/dev/ttyUSB0", "--stroke-mm", "40", "--start-mm", "5", "--start-b-mm", "39.5",
                           "--homing-mm-per-s", "2", "--silent", "--drop-ack", "3", "--drop-param-ack", "8", "--verbose",
                           "--pace", "--byte-log", "/tmp/bytes.log", "--version"});
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    EXPECT_EQ(o.pump.strokeMm, 40);
    // --start-mm sets the first plunger and --start-b-mm the second.
    EXPECT_EQ(o.pump.startMm, (std::array<double, 2>{5, 39.5}));
    EXPECT_EQ(o.pump.homingMmPerSecond, 2);
    EXPECT_TRUE(o.pump.faults.silent);
    EXPECT_EQ(o.pump.faults.dropAcknowledgement, 3);
    EXPECT_EQ(o.pump.faults.dropParameterAck, 8);
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.byteLog, "/tmp/bytes.log");
    EXPECT_TRUE(o.version);
}

// name becomes the test's name through CaseName; args is handed to the parser as given.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
};

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, AreRefusedWithAReason)
{
    const std::vector<std::string>& args = GetParam().args;
    // Each case has at least one argument, so args[0] names the refused option in a failure.
    EXPECT_TRUE(std::holds_alternative<std::string>(parseSimulatorOptions(args))) << args[0];
}

// The cases cover missing values, values out of range, non-numbers, NaN, fractions where a count
// is needed, an unknown option, and a missing value after another flag.
INSTANTIATE_TEST_SUITE_P(SimulatorOptions, RefusedOptions, testing::Values(
    RefusedCase{"SpeedZero", {"--speed", "0"}},
    RefusedCase{"SpeedTooHigh", {"--speed", "5000"}},
    RefusedCase{"SpeedNotANumber", {"--speed", "fast"}},
    RefusedCase{"SpeedWithoutValue", {"--speed"}},
    RefusedCase{"SpeedNaN", {"--speed", "nan"}},
    RefusedCase{"DropParamAckBeyondTheBlock", {"--drop-param-ack", "9"}},
    RefusedCase{"DropAckFraction", {"--drop-ack", "1.5"}},
    RefusedCase{"DropAckTooLarge", {"--drop-ack", "1e20"}},
    RefusedCase{"NegativeNoise", {"--noise", "-1"}},
    RefusedCase{"ZeroStroke", {"--stroke-mm", "0"}},
    RefusedCase{"DeviceWithoutValue", {"--device"}},
    RefusedCase{"UnknownOption", {"--frobnicate"}},
    RefusedCase{"ByteLogWithoutValue", {"--byte-log"}},
    RefusedCase{"ByteLogEmpty", {"--byte-log", ""}},
    RefusedCase{"PaceThenByteLogWithoutValue", {"--pace", "--byte-log"}}),
    CaseName());

} // namespace
