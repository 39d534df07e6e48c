#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "dosing_state.h"
#include "fake_record_exchange.h"
#include "job_flags.h"
#include "run_plan.h"

namespace {

using Calls = std::vector<std::string>;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(StepTimer, PrescalerLadderKeepsTheCountWithinSixteenBits)
{
    struct Case {
        double stepValue;
        std::int32_t prescaler;
        double timerCount;
        bool fits;
    };
    const Case cases[] = {
        {0.84, 1, 1, true},
        {0.5, 1, 1, true},
        {0.49, 1, 0, false},
        {8387.29, 1, 8387, true},
        {65535.49, 1, 65535, true},
        // A count that rounds to 65536 moves up: 65536 at 1 is sent as 8192 at 8.
        {65535.5, 8, 8192, true},
        {65536, 8, 8192, true},
        {65536.5, 8, 8192, true},
        {65535.49 * 8, 8, 65535, true},
        {65535.5 * 8, 64, 8192, true},
        {65535.5 * 64, 256, 16384, true},
        {65535.5 * 256, 1024, 16384, true},
        {65535.49 * 1024, 1024, 65535, true},
        {65535.5 * 1024, 1024, 65536, false},
        {1e300, 1024, 1e300 / 1024, false},
        {-1, 1, -1, false},
        {-0.3, 1, 0, false},
    };
    for (const auto& row : cases) {
        const StepTimerSetting setting = prescaleStepValue(row.stepValue);
        EXPECT_EQ(setting.prescaler, row.prescaler) << row.stepValue;
        EXPECT_EQ(setting.timerCount, row.timerCount) << row.stepValue;
        EXPECT_EQ(fitsStepTimer(setting), row.fits) << row.stepValue;
    }
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(NaN)));
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(INF)));
    EXPECT_FALSE(fitsStepTimer(prescaleStepValue(-INF)));
}

TEST(StepTimer, WorkedSettings)
{
    struct Case {
        const char* diameter;
        const char* flowRate;
        const char* flowUnit;
        std::int32_t prescaler;
        double timerCount;
    };
    const Case cases[] = {
        {"1", "100", "ml/min", 1, 1},
        {"14.5", "1", "ml/hr", 64, 16532},
        {"1", "1", "ul/hr", 256, 19658},
        {"10", "1", "ml/min", 1, 8387},
        {"4.6", "1", "ml/hr", 8, 13311},
        {"4.6", "1", "ul/min", 64, 27730},
        {"4.6", "1000000", "gal/hr", 1, 1}, // unknown unit: unscaled, 1.06
    };
    for (const auto& row : cases) {
        PumpChannelSettings settings;
        settings.syringeDiameter = row.diameter;
        settings.flowRate = row.flowRate;
        settings.flowUnit = row.flowUnit;
        const StepTimerSetting setting = stepTimerSetting(settings);
        EXPECT_EQ(setting.prescaler, row.prescaler) << row.diameter << " at " << row.flowRate << ' ' << row.flowUnit;
        EXPECT_EQ(setting.timerCount, row.timerCount) << row.diameter << " at " << row.flowRate << ' ' << row.flowUnit;
    }
}

// Both channels complete: 4.6 mm at 1 ml/hr (prescaler 8, count 13311) for 5 minutes.
class PlanRunFixture : public ::testing::Test {
protected:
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

    PumpChannelSettings& a() { return console.control(Channel::A); }
    PumpChannelSettings& b() { return console.control(Channel::B); }

    DosingState state;
    JobFlags flags;
    FakeRecordExchange console{state};
};

const char* const PARAMETERS_A = "Please Enter the Valuable Parameters Of Syringe Pump A";
const char* const PARAMETERS_B = "Please Enter the Valuable Parameters Of Syringe Pump B";
const char* const DURATION_A = "Please Enter the SPA Duration Between 1 Second To 18 Hours";
const char* const DURATION_B = "Please Enter the SPB Duration Between 1 Second To 18 Hours";
const char* const VOLUME_A =
    "Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours";
const char* const VOLUME_B =
    "Please Adjust Target Volume Or Flowrate Of Syringe PumpB To Get A Duration Between 1 Second to 18 Hours";

struct RunCase {
    const char* name;
    std::function<void(PumpChannelSettings& a, PumpChannelSettings& b, JobFlags& flags)> setup;
    std::optional<std::string> refusal;
    Calls calls;
};

TEST_F(PlanRunFixture, RefusalsInTheirOrder)
{
    using S = PumpChannelSettings;
    const Calls readOnly{"read"};
    const Calls afterA{"read", "write"};
    const Calls afterBoth{"read", "write", "write"};
    const RunCase cases[] = {
        {"complete", [](S&, S&, JobFlags&) {}, std::nullopt, afterBoth},
        {"run active", [](S&, S&, JobFlags& f) { f.runActive = true; }, "One Program Already Running", readOnly},
        {"home active", [](S&, S&, JobFlags& f) { f.homeActive = true; }, "One Program Already Running", readOnly},
        {"job active and nothing selected",
         [](S& a, S& b, JobFlags& f) { f.homeActive = true; a.selected = b.selected = 0; },
         "One Program Already Running", readOnly},
        {"nothing selected", [](S& a, S& b, JobFlags&) { a.selected = b.selected = 0; },
         "Please Select a Syringe Pump", readOnly},
        {"start-up values", [](S& a, S& b, JobFlags&) { applyDefaults(a); applyDefaults(b); }, PARAMETERS_A, readOnly},
        {"both diameters blank", [](S& a, S& b, JobFlags&) { a.syringeDiameter = b.syringeDiameter = ""; },
         PARAMETERS_A, readOnly},
        {"A flow rate non-numeric", [](S& a, S&, JobFlags&) { a.flowRate = "x"; }, PARAMETERS_A, readOnly},
        {"A target value 0.0", [](S& a, S&, JobFlags&) { a.targetValue = "0.0"; }, PARAMETERS_A, readOnly},
        {"B flow rate zero", [](S&, S& b, JobFlags&) { b.flowRate = "0"; }, PARAMETERS_B, readOnly},
        {"A too long, B flow rate zero",
         [](S& a, S& b, JobFlags&) { a.targetValue = "19"; a.targetUnit = "Hour"; b.flowRate = "0"; },
         PARAMETERS_B, readOnly},
        {"only B selected, A blank", [](S& a, S&, JobFlags&) { applyDefaults(a); a.selected = 0; a.flowRate = ""; },
         std::nullopt, afterA},
        {"A 65535 Second", [](S& a, S&, JobFlags&) { a.targetValue = "65535"; a.targetUnit = "Second"; },
         std::nullopt, afterBoth},
        {"A 65536 Second", [](S& a, S&, JobFlags&) { a.targetValue = "65536"; a.targetUnit = "Second"; },
         DURATION_A, readOnly},
        {"B 65536 Second", [](S&, S& b, JobFlags&) { b.targetValue = "65536"; b.targetUnit = "Second"; },
         DURATION_B, afterA},
        {"A 18 Hour", [](S& a, S&, JobFlags&) { a.targetValue = "18"; a.targetUnit = "Hour"; }, std::nullopt, afterBoth},
        {"A 19 Hour", [](S& a, S&, JobFlags&) { a.targetValue = "19"; a.targetUnit = "Hour"; }, DURATION_A, readOnly},
        {"A 0.5 Minute is 0 s", [](S& a, S&, JobFlags&) { a.targetValue = "0.5"; }, std::nullopt, afterBoth},
        {"A negative count", [](S& a, S&, JobFlags&) { a.targetValue = "-5"; }, DURATION_A, readOnly},
        {"B negative count", [](S&, S& b, JobFlags&) { b.targetValue = "-5"; }, DURATION_B, afterA},
        {"A volume too long",
         [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "19"; },
         VOLUME_A, readOnly},
        {"B volume too long",
         [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.targetUnit = "ml"; b.targetValue = "19"; },
         VOLUME_B, afterA},
        {"A volume within the limit",
         [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "18"; },
         std::nullopt, afterBoth},
        {"A negative volume",
         [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "-1"; },
         VOLUME_A, readOnly},
        {"A volume beyond 32 bits",
         [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "ml"; a.targetValue = "1e300"; },
         VOLUME_A, readOnly},
        {"A volume without a factor",
         [](S& a, S&, JobFlags&) { a.targetMode = "T_Volume"; a.targetUnit = "Minute"; },
         VOLUME_A, readOnly},
        {"B volume without a factor",
         [](S&, S& b, JobFlags&) { b.targetMode = "T_Volume"; b.flowUnit = "l/hr"; b.targetUnit = "ul"; },
         VOLUME_B, afterA},
        {"A unknown target mode", [](S& a, S&, JobFlags&) { a.targetMode = "Volume"; }, DURATION_A, readOnly},
        // Plans the pump's 16-bit timer cannot carry.
        {"A count below 1", [](S& a, S&, JobFlags&) { a.syringeDiameter = "0.1"; a.flowRate = "100"; a.flowUnit = "ml/min"; },
         PARAMETERS_A, readOnly},
        {"A negative flow rate", [](S& a, S&, JobFlags&) { a.flowRate = "-1"; }, PARAMETERS_A, readOnly},
        {"A count above 65535 at 1024", [](S& a, S&, JobFlags&) { a.syringeDiameter = "100"; a.flowUnit = "ul/hr"; },
         PARAMETERS_A, readOnly},
        {"B infinite diameter", [](S&, S& b, JobFlags&) { b.syringeDiameter = "1e200"; }, PARAMETERS_B, readOnly},
        {"B flow rate underflows the step value", [](S&, S& b, JobFlags&) { b.flowRate = "1e-300"; },
         PARAMETERS_B, readOnly},
    };
    for (const auto& row : cases) {
        DosingState fresh;
        state = fresh;
        JobFlags rowFlags;
        rowFlags.stopRequested = true;
        FakeRecordExchange rowConsole{state};
        rowConsole.controls = console.controls;
        row.setup(rowConsole.control(Channel::A), rowConsole.control(Channel::B), rowFlags);

        const RunVerdict verdict = planRun(state, rowFlags, rowConsole);

        EXPECT_EQ(verdict.refusal, row.refusal) << row.name;
        EXPECT_EQ(verdict.goAhead(), !row.refusal) << row.name;
        EXPECT_EQ(rowConsole.calls, row.calls) << row.name;
        EXPECT_FALSE(rowFlags.stopRequested) << row.name;
        EXPECT_FALSE(rowFlags.runActive && !row.refusal) << row.name << ": RUN leaves starting the job to the console";
    }
}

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
    EXPECT_EQ(state.plan(Channel::A), (RunPlan{13311, 8, 300}));
    const StepTimerSetting bStep = stepTimerSetting(b());
    EXPECT_EQ(state.plan(Channel::B), (RunPlan{bStep.timerCount, bStep.prescaler, 9}));
    EXPECT_EQ(a().timeRemaining, "00 : 05 : 00");
    EXPECT_EQ(b().timeRemaining, "00 : 00 : 09");
    EXPECT_EQ(state.clock(Channel::B), (CountdownClock{0, 0, 9}));
    EXPECT_FALSE(flags.runActive);
}

TEST_F(PlanRunFixture, ARefusedChannelKeepsItsNewPlanAndClockButTheControlsDoNot)
{
    b().targetValue = "19";
    b().targetUnit = "Hour";
    b().timeRemaining = "00 : 00 : 07";
    state.plan(Channel::B) = {1, 1, 1};

    const RunVerdict verdict = planRun(state, flags, console);

    EXPECT_EQ(verdict.refusal, DURATION_B);
    EXPECT_EQ(console.calls, (Calls{"read", "write"}));
    EXPECT_EQ(state.plan(Channel::A), (RunPlan{13311, 8, 300}));
    EXPECT_EQ(state.plan(Channel::B), (RunPlan{13311, 8, 19 * 3600}));
    EXPECT_EQ(state.clock(Channel::B), (CountdownClock{19, 0, 0}));
    EXPECT_EQ(state.record(Channel::B).timeRemaining, "19 : 00 : 00");
    EXPECT_EQ(b().timeRemaining, "00 : 00 : 07");
    EXPECT_EQ(a().timeRemaining, "00 : 05 : 00");
}

TEST_F(PlanRunFixture, ChannelsNotSelectedOrNotValidKeepTheirPlans)
{
    const RunPlan earlier{42, 64, 1234};
    state.plans = {earlier, earlier};
    b().selected = 0;
    b().syringeDiameter = "";
    ASSERT_TRUE(planRun(state, flags, console).goAhead());
    EXPECT_EQ(state.plan(Channel::B), earlier);

    state.plans = {earlier, earlier};
    b().selected = 1;
    b().flowRate = "-1";
    EXPECT_EQ(planRun(state, flags, console).refusal, PARAMETERS_B);
    EXPECT_EQ(state.plans, (std::array<RunPlan, 2>{earlier, earlier}));

    // Without a duration the channel's duration and clock stay as they were.
    a().targetMode = "T_Volume";
    a().targetUnit = "Hour";
    b().flowRate = "1";
    b().syringeDiameter = "4.6";
    const CountdownClock shown = state.clock(Channel::A);
    EXPECT_EQ(planRun(state, flags, console).refusal, VOLUME_A);
    EXPECT_EQ(state.plan(Channel::A).durationSeconds, earlier.durationSeconds);
    EXPECT_EQ(state.clock(Channel::A), shown);
}

} // namespace
