/*
 * Checks how planRun turns both channels' console entries into step timer settings and run plans,
 * and in what order it refuses them. At the bottom, prescaleStepValue and fitsStepTimer fit a step
 * value into a 16-bit count under a prescaler of 1, 8, 64, 256 or 1024, and stepTimerSetting
 * applies that to a channel's diameter, flow rate and unit. PlanRunFixture wires together a
 * DosingState, JobFlags and a FakeRecordExchange, whose call log shows when planRun reads the
 * controls and writes them back. The refusal table fixes the order of the checks, and the limit
 * tests pin the rates quoted in too-slow and too-fast messages. The last tests show what plans,
 * clocks and controls keep after a run or a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

#include "dosing_state.h"
#include "fake_record_exchange.h"
#include "job_flags.h"
#include "run_plan.h"

namespace {

using Calls = std::vector<std::string>;

// Non-finite inputs for the timer test. NaN matters most, since every comparison with it is false
// and a range check alone could let it through.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// One rung of the prescaler ladder: a raw step value, the prescaler and count it should end on,
// and whether the timer can take that count.
struct LadderCase {
    const char* name;
    double stepValue;
    std::int32_t prescaler;
    double timerCount;
    bool fits;
};

class PrescalerLadder : public ::testing::TestWithParam<LadderCase> {};

// The step value is divided by the prescaler and rounded half up, and while the count reaches
// 65536 the next prescaler is tried. For example, 65535.5 at prescaler 1 rounds to 65536, so it
// moves to 8, where 8191.94 rounds to 8192.
TEST_P(PrescalerLadder, KeepsTheCountWithinSixteenBits)
{
    const LadderCase& row = GetParam();
    const StepTimerSetting setting = prescaleStepValue(row.stepValue);
    EXPECT_EQ(setting.prescaler, row.prescaler);
    // timerCount is a double, yet exact equality holds because every expected count is a rounded
    // result, or for Huge the same division.
    EXPECT_EQ(setting.timerCount, row.timerCount);
    // A count fits only from 1 to 65535. 0.49 rounds to 0 and negatives stay negative, so neither
    // fits. 65535.5 × 1024 still ends at 65536 because 1024 is the top rung.
    EXPECT_EQ(fitsStepTimer(setting), row.fits);
}

INSTANTIATE_TEST_SUITE_P(StepValues, PrescalerLadder, ::testing::Values(
    LadderCase{.name = "BelowOne",                  .stepValue = 0.84,              .prescaler = 1,    .timerCount = 1,           .fits = true},
    LadderCase{.name = "Half",                      .stepValue = 0.5,               .prescaler = 1,    .timerCount = 1,           .fits = true},
    LadderCase{.name = "BelowHalf",                 .stepValue = 0.49,              .prescaler = 1,    .timerCount = 0,           .fits = false},
    LadderCase{.name = "Ordinary",                  .stepValue = 8387.29,           .prescaler = 1,    .timerCount = 8387,        .fits = true},
    LadderCase{.name = "TopOfPrescalerOne",         .stepValue = 65535.49,          .prescaler = 1,    .timerCount = 65535,       .fits = true},
    // A count that rounds to 65536 moves up: 65536 at 1 is sent as 8192 at 8.
    LadderCase{.name = "RoundsTo65536AtOne",        .stepValue = 65535.5,           .prescaler = 8,    .timerCount = 8192,        .fits = true},
    LadderCase{.name = "Exactly65536",              .stepValue = 65536,             .prescaler = 8,    .timerCount = 8192,        .fits = true},
    LadderCase{.name = "AboveSixteenBits",          .stepValue = 65536.5,           .prescaler = 8,    .timerCount = 8192,        .fits = true},
    LadderCase{.name = "TopOfPrescalerEight",       .stepValue = 65535.49 * 8,      .prescaler = 8,    .timerCount = 65535,       .fits = true},
    LadderCase{.name = "RoundsTo65536AtEight",      .stepValue = 65535.5 * 8,       .prescaler = 64,   .timerCount = 8192,        .fits = true},
    LadderCase{.name = "RoundsTo65536At64",         .stepValue = 65535.5 * 64,      .prescaler = 256,  .timerCount = 16384,       .fits = true},
    LadderCase{.name = "RoundsTo65536At256",        .stepValue = 65535.5 * 256,     .prescaler = 1024, .timerCount = 16384,       .fits = true},
    LadderCase{.name = "TopOfPrescaler1024",        .stepValue = 65535.49 * 1024,   .prescaler = 1024, .timerCount = 65535,       .fits = true},
    LadderCase{.name = "RoundsTo65536At1024",       .stepValue = 65535.5 * 1024,    .prescaler = 1024, .timerCount = 65536,       .fits = false},
    LadderCase{.name = "Huge",                      .stepValue = 1e300,             .prescaler = 1024, .timerCount = 1e300 / 1024, .fits = false},
    LadderCase{.name = "Negative",                  .stepValue = -1,                .prescaler = 1,    .timerCount = -1,          .fits = false},
    LadderCase{.name = "SmallNegative",             .stepValue = -0.3,              .prescaler = 1,    .timerCount = 0,           .fits = false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever prescaler NaN or an infinity lands on, the count it leaves is refused.
TEST(StepTimer, NonFiniteStepValuesNeverFit)
{
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(NaN)));
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(INF)));
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(-INF)));
}

// Channel entries given as the console's texts, with the prescaler and count they should produce.
struct WorkedCase {
    const char* name;
    const char* diameter;
    const char* flowRate;
    const char* flowUnit;
    std::int32_t prescaler;
    double timerCount;
};

class WorkedSetting : public ::testing::TestWithParam<WorkedCase> {};

// stepTimerSetting parses the three texts itself, so the rows pass them just as they are typed.
TEST_P(WorkedSetting, GivesItsPrescalerAndCount)
{
    PumpChannelSettings settings;
    settings.syringeDiameter = GetParam().diameter;
    settings.flowRate = GetParam().flowRate;
    settings.flowUnit = GetParam().flowUnit;
    const StepTimerSetting setting = stepTimerSetting(settings);
    EXPECT_EQ(setting.prescaler, GetParam().prescaler);
    EXPECT_EQ(setting.timerCount, GetParam().timerCount);
}

// Each row names the prescaler band its entry lands in, so a change to the step formula shows up
// as counts that drift or jump bands.
INSTANTIATE_TEST_SUITE_P(Settings, WorkedSetting, ::testing::Values(
    WorkedCase{.name = "Fastest",         .diameter = "1",    .flowRate = "100",     .flowUnit = "ml/min", .prescaler = 1,   .timerCount = 1},
    WorkedCase{.name = "Band64",          .diameter = "14.5", .flowRate = "1",       .flowUnit = "ml/hr",  .prescaler = 64,  .timerCount = 16532},
    WorkedCase{.name = "Band256",         .diameter = "1",    .flowRate = "1",       .flowUnit = "ul/hr",  .prescaler = 256, .timerCount = 19658},
    WorkedCase{.name = "Band1",           .diameter = "10",   .flowRate = "1",       .flowUnit = "ml/min", .prescaler = 1,   .timerCount = 8387},
    WorkedCase{.name = "Band8",           .diameter = "4.6",  .flowRate = "1",       .flowUnit = "ml/hr",  .prescaler = 8,   .timerCount = 13311},
    WorkedCase{.name = "MicrolitresPerMinute", .diameter = "4.6", .flowRate = "1",   .flowUnit = "ul/min", .prescaler = 64,  .timerCount = 27730},
    // An unknown unit leaves the step value unscaled: 1.06.
    WorkedCase{.name = "UnknownUnit",     .diameter = "4.6",  .flowRate = "1000000", .flowUnit = "gal/hr", .prescaler = 1,   .timerCount = 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Both channels complete: 4.6 mm at 1 ml/hr (prescaler 8, count 13311) for 5 minutes.
class PlanRunFixture : public ::testing::Test {
protected:
    // Each control starts from applyDefaults and then gets a full entry, and the rows below break
    // one field at a time. The rows rely on those defaults leaving both channels selected and
    // turning the target value 5 into a 300-second duration.
    PlanRunFixture()
    {
        for (auto& control : console.controls) {
            applyDefaults(control);
            control.syringeDiameter = "4.6";
            control.flowRate = "1";
            control.flowUnit = "ml/hr";
            control.targetValue = "5";
        }
    }

    // These accessors edit the fake console's controls, not the state: planRun sees them only once
    // its read call copies them in.
    PumpChannelSettings& a() { return console.control(Channel::A); }
    PumpChannelSettings& b() { return console.control(Channel::B); }

    // Declared before console, which holds a reference to it, so member order makes the state
    // exist first.
    DosingState state;
    JobFlags flags;
    FakeRecordExchange console{state};
};

// Refusals for a selected channel whose entries are missing or zero. The rows cover blanks, 0,
// 0.0, a negative rate, a rate of -1e308, a diameter of 1e200 and a rate of 1e-310.
const char* const PARAMETERS_A = "Please Enter the Valuable Parameters Of Syringe Pump A";
const char* const PARAMETERS_B = "Please Enter the Valuable Parameters Of Syringe Pump B";
// Refusals for a duration outside 1 s to 65535 s: 65536 s and 19 hours fail, while 65535 s and 18
// hours (64800 s) pass. Negative counts and an unknown target mode get the same message.
const char* const DURATION_A = "Please Enter the SPA Duration Between 1 Second To 18 Hours";
const char* const DURATION_B = "Please Enter the SPB Duration Between 1 Second To 18 Hours";
// Refusals in volume mode when volume over rate gives no usable duration: one too long, negative,
// beyond 32 bits, rounding to 0 s, or with no conversion between the units.
const char* const VOLUME_A =
    "Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours";
const char* const VOLUME_B =
    "Please Adjust Target Volume Or Flowrate Of Syringe PumpB To Get A Duration Between 1 Second to 18 Hours";

// Limits are quoted to four significant digits in the channel's own flow unit, so one 4.6 mm limit
// reads 1.587 ul/hr or 0.001587 ml/hr.
const char* const A_TOO_SLOW_100_MM =
    "The flow rate of Syringe Pump A is too low for this syringe diameter: the pump's slowest is 749.9 ul/hr.";
const char* const A_TOO_SLOW_14_5_MM =
    "The flow rate of Syringe Pump A is too low for this syringe diameter: the pump's slowest is 15.77 ul/hr.";
const char* const A_TOO_FAST_0_1_MM =
    "The flow rate of Syringe Pump A is too high for this syringe diameter: the pump's fastest is 1.677 ml/min.";
const char* const B_TOO_SLOW_4_6_MM =
    "The flow rate of Syringe Pump B is too low for this syringe diameter: the pump's slowest is 1.587 ul/hr.";

const char* const B_TOO_SLOW_4_6_MM_PER_HOUR =
    "The flow rate of Syringe Pump B is too low for this syringe diameter: the pump's slowest is 0.001587 ml/hr.";

// A duration count must be whole, and the message quotes the target text as typed.
const char* const NOT_WHOLE_A_HALF = "The target value of Syringe Pump A is not a whole number: \"0.5\".";

using S = PumpChannelSettings;
using Setup = std::function<void(S& a, S& b, JobFlags& flags)>;

// One entry case: a setup that alters the fixture's controls or flags, the refusal expected, if
// any, and the console calls expected.
struct RunCase {
    const char* name;
    Setup setup;
    std::optional<std::string> refusal;
    Calls calls;
};

// Call logs. A refusal before any channel is planned leaves only the read, and each channel that
// passes is written back once. A refusal on B after A passes leaves one write, and so does a run
// with only B selected.
const Calls READ_ONLY{"read"};
const Calls AFTER_A{"read", "write"};
const Calls AFTER_BOTH{"read", "write", "write"};

class RunRefusal : public PlanRunFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunRefusal, ComesInItsOrder)
{
    const RunCase& row = GetParam();
    // Set before every case so the last check can see whether planRun cleared it.
    flags.stopRequested = true;
    row.setup(a(), b(), flags);

    const RunVerdict verdict = planRun(state, flags, console);

    EXPECT_EQ(verdict.refusal, row.refusal);
    // goAhead must mean exactly that there is no refusal.
    EXPECT_EQ(verdict.goAhead(), !row.refusal);
    // The call log shows how far planning got before any refusal.
    EXPECT_EQ(console.calls, row.calls);
    // A stop the active job has yet to act on stays; any other is cleared.
    EXPECT_EQ(flags.stopRequested.load(), flags.jobActive());
    EXPECT_FALSE(flags.runActive && !row.refusal) << "RUN leaves starting the job to the console";
}

// Order of refusals: a running or homing job, even with nothing selected; then no selection; then
// zero or missing entries on A and then B; then texts that are not numbers; then flow-rate limits;
// only then each channel's duration or volume, A before B. A channel that is not selected is not
// checked at all. Volume rows: 5 ul at 36 ml/hr (10 ul/s) is 0.5 s and runs, while 2 ul at 60
// ml/hr is 0.12 s, rounds to 0 and is refused. 19 ml at 1 ml/hr takes 19 hours.
INSTANTIATE_TEST_SUITE_P(Entries, RunRefusal, ::testing::Values(
    RunCase{.name = "Complete",                     .setup = [](S&, S&, JobFlags&) {},                                                              .refusal = std::nullopt,                   .calls = AFTER_BOTH},
    RunCase{.name = "RunActive",                    .setup = [](S&, S&, JobFlags& f) { f.runActive = true; },                                       .refusal = "One Program Already Running",  .calls = READ_ONLY},
    RunCase{.name = "HomeActive",                   .setup = [](S&, S&, JobFlags& f) { f.homeActive = true; },                                      .refusal = "One Program Already Running",  .calls = READ_ONLY},
    RunCase{.name = "JobActiveAndNothingSelected",  .setup = [](S& a, S& b, JobFlags& f) { f.homeActive = true; a.selected = b.selected = 0; },     .refusal = "One Program Already Running",  .calls = READ_ONLY},
    RunCase{.name = "NothingSelected",              .setup = [](S& a, S& b, JobFlags&) { a.selected = b.selected = 0; },                            .refusal = "Please Select a Syringe Pump", .calls = READ_ONLY},
    RunCase{.name = "StartUpValues",                .setup = [](S& a, S& b, JobFlags&) { a = b = S{}; applyDefaults(a); applyDefaults(b); },        .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "BothDiametersBlank",           .setup = [](S& a, S& b, JobFlags&) { a.syringeDiameter = b.syringeDiameter = ""; },             .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "AFlowRateNonNumeric",          .setup = [](S& a, S&, JobFlags&) { a.flowRate = "x"; },                                         .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "ATargetValueZeroPointZero",    .setup = [](S& a, S&, JobFlags&) { a.targetValue = "0.0"; },                                    .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "BFlowRateZero",                .setup = [](S&, S& b, JobFlags&) { b.flowRate = "0"; },                                         .refusal = PARAMETERS_B,                   .calls = READ_ONLY},
    RunCase{.name = "ATooLongBFlowRateZero",        .setup = [](S& a, S& b, JobFlags&) { a.targetValue = "19"; a.targetUnit = "Hour"; b.flowRate = "0"; }, .refusal = PARAMETERS_B,            .calls = READ_ONLY},
    RunCase{.name = "OnlyBSelectedABlank",          .setup = [](S& a, S&, JobFlags&) { applyDefaults(a); a.selected = 0; a.flowRate = ""; },        .refusal = std::nullopt,                   .calls = AFTER_A},
    RunCase{.name = "A65535Second",                 .setup = [](S& a, S&, JobFlags&) { a.targetValue = "65535"; a.targetUnit = "Second"; },         .refusal = std::nullopt,                   .calls = AFTER_BOTH},
    RunCase{.name = "A65536Second",                 .setup = [](S& a, S&, JobFlags&) { a.targetValue = "65536"; a.targetUnit = "Second"; },         .refusal = DURATION_A,                     .calls = READ_ONLY},
    RunCase{.name = "B65536Second",                 .setup = [](S&, S& b, JobFlags&) { b.targetValue = "65536"; b.targetUnit = "Second"; },         .refusal = DURATION_B,                     .calls = AFTER_A},
    RunCase{.name = "A18Hour",                      .setup = [](S& a, S&, JobFlags&) { a.targetValue = "18"; a.targetUnit = "Hour"; },              .refusal = std::nullopt,                   .calls = AFTER_BOTH},
    RunCase{.name = "A19Hour",                      .setup = [](S& a, S&, JobFlags&) { a.targetValue = "19"; a.targetUnit = "Hour"; },              .refusal = DURATION_A,                     .calls = READ_ONLY},
    RunCase{.name = "AHalfMinuteIsNotAWholeCount",  .setup = [](S& a, S&, JobFlags&) { a.targetValue = "0.5"; },                                    .refusal = NOT_WHOLE_A_HALF,               .calls = READ_ONLY},
    RunCase{.name = "ANegativeCount",               .setup = [](S& a, S&, JobFlags&) { a.targetValue = "-5"; },                                     .refusal = DURATION_A,                     .calls = READ_ONLY},
    RunCase{.name = "BNegativeCount",               .setup = [](S&, S& b, JobFlags&) { b.targetValue = "-5"; },                                     .refusal = DURATION_B,                     .calls = AFTER_A},
    RunCase{.name = "AVolumeTooLong",               .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "19"; },    .refusal = VOLUME_A, .calls = READ_ONLY},
    RunCase{.name = "BVolumeTooLong",               .setup = [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.targetUnit = "ml"; b.targetValue = "19"; },    .refusal = VOLUME_B, .calls = AFTER_A},
    RunCase{.name = "AVolumeWithinTheLimit",        .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "18"; },    .refusal = std::nullopt, .calls = AFTER_BOTH},
    RunCase{.name = "ANegativeVolume",              .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "-1"; },    .refusal = VOLUME_A, .calls = READ_ONLY},
    RunCase{.name = "AVolumeBeyond32Bits",          .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "1e300"; }, .refusal = VOLUME_A, .calls = READ_ONLY},
    RunCase{.name = "AVolumeWithoutAFactor",        .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "Minute"; },                      .refusal = VOLUME_A, .calls = READ_ONLY},
    RunCase{.name = "BVolumeWithoutAFactor",        .setup = [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.flowUnit = "l/hr"; b.targetUnit = "ul"; },     .refusal = VOLUME_B, .calls = AFTER_A},
    RunCase{.name = "AUnknownTargetMode",           .setup = [](S& a, S&, JobFlags&) { a.targetMode = "Volume"; },                                  .refusal = DURATION_A,                     .calls = READ_ONLY},
    // Plans the pump's 16-bit timer cannot carry.
    RunCase{.name = "ACountBelowOne",               .setup = [](S& a, S&, JobFlags&) { a.syringeDiameter = "0.1"; a.flowRate = "100"; a.flowUnit = "ml/min"; },    .refusal = A_TOO_FAST_0_1_MM, .calls = READ_ONLY},
    RunCase{.name = "ANegativeFlowRate",            .setup = [](S& a, S&, JobFlags&) { a.flowRate = "-1"; },                                        .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "ANegativeFlowRateUnderflows",  .setup = [](S& a, S&, JobFlags&) { a.flowRate = "-1e308"; },                                    .refusal = PARAMETERS_A,                   .calls = READ_ONLY},
    RunCase{.name = "ACountAbove65535At1024",       .setup = [](S& a, S&, JobFlags&) { a.syringeDiameter = "100"; a.flowUnit = "ul/hr"; },          .refusal = A_TOO_SLOW_100_MM,              .calls = READ_ONLY},
    RunCase{.name = "BInfiniteDiameter",            .setup = [](S&, S& b, JobFlags&) { b.syringeDiameter = "1e200"; },                              .refusal = PARAMETERS_B,                   .calls = READ_ONLY},
    RunCase{.name = "BNanDiameter",                 .setup = [](S&, S& b, JobFlags&) { b.syringeDiameter = "nan"; },                                .refusal = "The diameter of Syringe Pump B is not a number: \"nan\".", .calls = READ_ONLY},
    RunCase{.name = "BFlowRateFarTooLow",           .setup = [](S&, S& b, JobFlags&) { b.flowRate = "1e-300"; },                                    .refusal = B_TOO_SLOW_4_6_MM_PER_HOUR,     .calls = READ_ONLY},
    RunCase{.name = "BFlowRateOverflowsTheStepValue", .setup = [](S&, S& b, JobFlags&) { b.flowRate = "1e-310"; },                                  .refusal = PARAMETERS_B,                   .calls = READ_ONLY},
    RunCase{.name = "ACatalogueRateTooSlow",        .setup = [](S& a, S&, JobFlags&) { a.syringeDiameter = "14.5"; a.flowRate = "0.828"; a.flowUnit = "ul/hr"; }, .refusal = A_TOO_SLOW_14_5_MM, .calls = READ_ONLY},
    // Numbers run only as typed, checked after both channels' zero checks and
    // before anything is computed.
    RunCase{.name = "ADiameterWithABlankInside",    .setup = [](S& a, S&, JobFlags&) { a.syringeDiameter = "4 6"; },                                .refusal = "The diameter of Syringe Pump A is not a number: \"4 6\".", .calls = READ_ONLY},
    RunCase{.name = "AFlowRateWithALetter",         .setup = [](S& a, S&, JobFlags&) { a.flowRate = "6p"; },                                        .refusal = "The flow rate of Syringe Pump A is not a number: \"6p\".", .calls = READ_ONLY},
    RunCase{.name = "BVolumeWithABlankInside",      .setup = [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.targetUnit = "ul"; b.targetValue = "1 5"; }, .refusal = "The target value of Syringe Pump B is not a number: \"1 5\".", .calls = READ_ONLY},
    RunCase{.name = "ADurationWithAFraction",       .setup = [](S& a, S&, JobFlags&) { a.targetValue = "1.5"; },                                    .refusal = "The target value of Syringe Pump A is not a whole number: \"1.5\".", .calls = READ_ONLY},
    RunCase{.name = "AVolumeWithAFractionPasses",   .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "1.5"; },  .refusal = std::nullopt, .calls = AFTER_BOTH},
    RunCase{.name = "BlanksAroundNumbersPass",      .setup = [](S& a, S& b, JobFlags&) { a.syringeDiameter = " 4.6\t"; b.targetValue = " 5 "; b.flowRate = "1. "; }, .refusal = std::nullopt, .calls = AFTER_BOTH},
    RunCase{.name = "ADiameterBeforeItsFlowRate",   .setup = [](S& a, S&, JobFlags&) { a.flowRate = "1y"; a.syringeDiameter = "4.6x"; },           .refusal = "The diameter of Syringe Pump A is not a number: \"4.6x\".", .calls = READ_ONLY},
    RunCase{.name = "ANotANumberBZero",             .setup = [](S& a, S& b, JobFlags&) { a.flowRate = "6p"; b.syringeDiameter = "."; },             .refusal = PARAMETERS_B,                   .calls = READ_ONLY},
    RunCase{.name = "ATooSlowBNotANumber",          .setup = [](S& a, S& b, JobFlags&) { a.flowRate = "1.58"; a.flowUnit = "ul/hr"; b.flowRate = "1 5"; }, .refusal = "The flow rate of Syringe Pump B is not a number: \"1 5\".", .calls = READ_ONLY},
    RunCase{.name = "BNotSelectedNotANumber",       .setup = [](S&, S& b, JobFlags&) { b.selected = 0; b.flowRate = "1 5"; },                      .refusal = std::nullopt,                   .calls = AFTER_A},
    // A volume delivered in under half a second would be a run of 0 seconds.
    RunCase{.name = "AVolumeRoundsToZeroSeconds",   .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ul"; a.targetValue = "2"; a.flowRate = "60"; }, .refusal = VOLUME_A, .calls = READ_ONLY},
    RunCase{.name = "BVolumeRoundsToZeroSeconds",   .setup = [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.targetUnit = "ul"; b.targetValue = "2"; b.flowRate = "60"; }, .refusal = VOLUME_B, .calls = AFTER_A},
    RunCase{.name = "AVolumeOfHalfASecond",         .setup = [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ul"; a.targetValue = "5"; a.flowRate = "36"; }, .refusal = std::nullopt, .calls = AFTER_BOTH},
    RunCase{.name = "ATooLongBTooSlow",             .setup = [](S& a, S& b, JobFlags&) { a.targetValue = "19"; a.targetUnit = "Hour"; b.flowRate = "1.58"; b.flowUnit = "ul/hr"; }, .refusal = B_TOO_SLOW_4_6_MM, .calls = READ_ONLY}),
    [](const auto& info) { return std::string(info.param.name); });

// A diameter and flow unit, with the slowest and fastest rates planRun quotes for them in
// four-digit text.
struct LimitCase {
    const char* name;
    const char* diameter;
    const char* flowUnit;
    std::string slowest;
    std::string fastest;
};

// Channel A alone, at a diameter and flow unit, for 5 minutes.
class FlowRateLimits : public PlanRunFixture, public ::testing::WithParamInterface<LimitCase> {
protected:
    // B is deselected so only A's limits can refuse; A keeps the fixture's other entries and its
    // 5-minute target.
    void SetUp() override
    {
        b().selected = 0;
        a().syringeDiameter = GetParam().diameter;
        a().flowUnit = GetParam().flowUnit;
    }

    // Runs the whole planRun again with only A's flow rate changed and returns its refusal, if
    // any.
    std::optional<std::string> refusalAt(const std::string& rate)
    {
        a().flowRate = rate;
        return planRun(state, flags, console).refusal;
    }

    // Builds the refusal text expected for A, quoting the limit as shown and the row's flow unit.
    std::string message(const char* tooWhat, const char* which, const std::string& rate) const
    {
        return std::string("The flow rate of Syringe Pump A is too ") + tooWhat
            + " for this syringe diameter: the pump's " + which + " is " + rate + " "
            + GetParam().flowUnit + ".";
    }
};

// The next rate of four significant digits below (-1) or above (+1) a shown one.
std::string nextFourDigitRate(const std::string& shown, int direction)
{
    const double rate = std::strtod(shown.c_str(), nullptr);
    // Worked: for 15.77 going down, log10 is 1.198, so one unit of the fourth digit is 10^(1-3) =
    // 0.01, giving 15.76. The 0.99999 factor makes an exact power of ten step down by its smaller
    // digit, so 1000 becomes 999.9 rather than 999.
    const double digit = std::pow(10.0, std::floor(std::log10(direction < 0 ? rate * 0.99999 : rate)) - 3);
    char text[32];
    // %.4g keeps the result at four significant digits, the same form as the quoted limits.
    std::snprintf(text, sizeof text, "%.4g", rate + direction * digit);
    return text;
}

// The quoted limit must pass, and the next four-digit rate below it must be refused with a message
// quoting that limit. A rate far below it must get the same message.
TEST_P(FlowRateLimits, TheSlowestShownPassesAndTheNextSlowerIsRefused)
{
    const std::string& slowest = GetParam().slowest;
    EXPECT_EQ(refusalAt(slowest), std::nullopt);
    EXPECT_EQ(refusalAt(nextFourDigitRate(slowest, -1)), message("low", "slowest", slowest));
    EXPECT_EQ(refusalAt("1e-200"), message("low", "slowest", slowest));
}

// The same three checks mirrored at the top: the quoted fastest rate passes, while the next
// four-digit rate above it and 1e300 are both refused, quoting it.
TEST_P(FlowRateLimits, TheFastestShownPassesAndTheNextFasterIsRefused)
{
    const std::string& fastest = GetParam().fastest;
    EXPECT_EQ(refusalAt(fastest), std::nullopt);
    EXPECT_EQ(refusalAt(nextFourDigitRate(fastest, +1)), message("high", "fastest", fastest));
    EXPECT_EQ(refusalAt("1e300"), message("high", "fastest", fastest));
}

// The rows cover each flow unit and several diameters. An unknown unit is not refused but left
// unscaled, so its limits differ from the known units' at the same diameter.
INSTANTIATE_TEST_SUITE_P(Syringes, FlowRateLimits, ::testing::Values(
    LimitCase{.name = "TenMillilitreSyringe",   .diameter = "14.5", .flowUnit = "ul/hr",  .slowest = "15.77",    .fastest = "2.116e+09"},
    LimitCase{.name = "MillilitresPerMinute",   .diameter = "1",    .flowUnit = "ml/min", .slowest = "1.25e-06", .fastest = "167.7"},
    LimitCase{.name = "MicrolitresPerMinute",   .diameter = "4.6",  .flowUnit = "ul/min", .slowest = "0.02645",  .fastest = "3.549e+06"},
    LimitCase{.name = "ThinSyringe",            .diameter = "0.1",  .flowUnit = "ml/hr",  .slowest = "7.499e-07", .fastest = "100.6"},
    LimitCase{.name = "WideSyringe",            .diameter = "30",   .flowUnit = "ml/hr",  .slowest = "0.06749",  .fastest = "9.058e+06"},
    LimitCase{.name = "UnknownUnitUnscaled",    .diameter = "4.6",  .flowUnit = "l/day",  .slowest = "0.01587",  .fastest = "2.129e+06"}),
    [](const auto& info) { return std::string(info.param.name); });

// B is in volume mode: 1 ul at 7 ul/min is 8.57 s, which rounds to 9 s, while A's 5 minutes give
// 300 s. Both plans are stored, their clocks and remaining-time texts are shown, and runActive
// stays false.
TEST_F(PlanRunFixture, GoAheadWritesBothPlansAndShowsTheirDurations)
{
    b().flowUnit = "ul/min";
    b().targetMode = "T_Volume";
    b().targetUnit = "ul";
    b().targetValue = "1";
    b().flowRate = "7";
    b().syringeDiameter = "14.5";

    const RunVerdict verdict = planRun(state, flags, console);

    ASSERT_TRUE(verdict.goAhead());
    // 13311 at prescaler 8 is the fixture's 4.6 mm at 1 ml/hr.
    EXPECT_EQ(state.plan(Channel::A), (RunPlan{13311, 8, 300}));
    // B's count is taken from stepTimerSetting rather than written out, so this checks only that
    // the plan copies it.
    const StepTimerSetting bStep = stepTimerSetting(b());
    EXPECT_EQ(state.plan(Channel::B), (RunPlan{bStep.timerCount, bStep.prescaler, 9}));
    // Remaining time reads hours : minutes : seconds, each as two digits with spaced colons.
    EXPECT_EQ(a().timeRemaining, "00 : 05 : 00");
    EXPECT_EQ(b().timeRemaining, "00 : 00 : 09");
    EXPECT_EQ(state.clock(Channel::B), (CountdownClock{0, 0, 9}));
    EXPECT_FALSE(flags.runActive);
}

// B is refused for 19 hours after A was planned and written back. The state still takes B's new
// plan, clock and remaining-time text, but with no second write the console keeps B's earlier
// text.
TEST_F(PlanRunFixture, ARefusedChannelKeepsItsNewPlanAndClockButTheControlsDoNot)
{
    b().targetValue = "19";
    b().targetUnit = "Hour";
    b().timeRemaining = "00 : 00 : 07";
    // An earlier plan that the refused channel still overwrites.
    state.plan(Channel::B) = {1, 1, 1};

    const RunVerdict verdict = planRun(state, flags, console);

    EXPECT_EQ(verdict.refusal, DURATION_B);
    EXPECT_EQ(console.calls, (Calls{"read", "write"}));
    EXPECT_EQ(state.plan(Channel::A), (RunPlan{13311, 8, 300}));
    // B has the same diameter and rate as A, so it gets the same count; 19 × 3600 = 68400 s is
    // stored even though it is over the limit.
    EXPECT_EQ(state.plan(Channel::B), (RunPlan{13311, 8, 19 * 3600}));
    EXPECT_EQ(state.clock(Channel::B), (CountdownClock{19, 0, 0}));
    EXPECT_EQ(state.record(Channel::B).timeRemaining, "19 : 00 : 00");
    EXPECT_EQ(b().timeRemaining, "00 : 00 : 07");
    EXPECT_EQ(a().timeRemaining, "00 : 05 : 00");
}

// Three runs on one fixture: an unselected B; then a B refused for a negative rate before anything
// is planned; then an A in volume mode with an hour unit, which gives no duration.
TEST_F(PlanRunFixture, ChannelsNotSelectedOrNotValidKeepTheirPlans)
{
    const RunPlan earlier{42, 64, 1234};
    // Both plans are reset to a recognisable value so that any change shows.
    state.plans = {earlier, earlier};
    b().selected = 0;
    b().syringeDiameter = "";
    ASSERT_TRUE(planRun(state, flags, console).goAhead());
    EXPECT_EQ(state.plan(Channel::B), earlier);

    state.plans = {earlier, earlier};
    b().selected = 1;
    b().flowRate = "-1";
    EXPECT_EQ(planRun(state, flags, console).refusal, PARAMETERS_B);
    // The zero check refuses B before either channel is planned, so A's plan is untouched as well.
    EXPECT_EQ(state.plans, (std::array<RunPlan, 2>{earlier, earlier}));

    // Without a duration the channel's duration and clock stay as they were.
    a().targetMode = "T_Volume";
    a().targetUnit = "Hour";
    b().flowRate = "1";
    b().syringeDiameter = "4.6";
    // Taken after the two earlier runs, so it holds the clock the first run set; the refused run
    // must leave it as it is.
    const CountdownClock shown = state.clock(Channel::A);
    EXPECT_EQ(planRun(state, flags, console).refusal, VOLUME_A);
    // Plan A was reset to earlier before the second run, and neither refused run sets A's
    // duration, so it is still 1234.
    EXPECT_EQ(state.plan(Channel::A).durationSeconds, earlier.durationSeconds);
    EXPECT_EQ(state.clock(Channel::A), shown);
}

} // namespace
