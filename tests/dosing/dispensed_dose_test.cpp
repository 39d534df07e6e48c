/*
 * Checks dispensedDose, which turns the milliseconds a channel's pump moved into a volume in
 * microlitres. It uses the rate the pump really steps at once its step value is rounded to the
 * plan's whole timer count, not the rate that was asked for. Each row gives channel settings, a
 * RunPlan, the milliseconds moved and a lower-bound flag, and expects either a dose or no dose at
 * all.
 */
#include "dispensed_dose.h"

#include <gtest/gtest.h>

#include "pump_channel_settings.h"
#include "run_plan.h"

namespace {

// Fills only the three text fields these rows vary; every other field keeps its default.
PumpChannelSettings channel(std::string diameter, std::string rate, std::string unit)
{
    PumpChannelSettings settings;
    settings.syringeDiameter = std::move(diameter);
    settings.flowRate = std::move(rate);
    settings.flowUnit = std::move(unit);
    return settings;
}

struct DoseCase {
    const char* name;
    PumpChannelSettings settings;
    RunPlan plan;
    std::int64_t movedMilliseconds;
    bool lowerBound;
    std::optional<DispensedDose> dose;
};

class DispensedDoseTest : public testing::TestWithParam<DoseCase> {};

TEST_P(DispensedDoseTest, IsTheStepRateTimesTheMillisecondsMoved)
{
    const DoseCase& row = GetParam();
    const auto dose = dispensedDose(row.settings, row.plan, row.movedMilliseconds, row.lowerBound);
    // A row that expects no dose must get none; only when both hold a value are the fields
    // compared, so row.dose is dereferenced only then.
    ASSERT_EQ(dose.has_value(), row.dose.has_value());
    if (!dose)
        return;
    EXPECT_EQ(dose->milliseconds, row.dose->milliseconds);
    // The volume comes from floating-point arithmetic, so it is compared to within a few units in
    // the last place rather than exactly.
    EXPECT_DOUBLE_EQ(dose->microlitres, row.dose->microlitres);
    EXPECT_EQ(dose->lowerBound, row.dose->lowerBound);
}

// 14.5 mm at 10 ml/min: step value 1763.4277225, sent as 1763 at prescaler 1,
// so the pump steps 1.000243 times as fast as asked. Volumes from the formula
// worked by hand.
const PumpChannelSettings TEN_ML_MIN = channel("14.5", "10", "ml/min");
const RunPlan TEN_ML_MIN_PLAN{.timerCount = 1763, .prescaler = 1, .durationSeconds = 10};

// Worked: 10 ml/min is 166.667 ul/s, so 2500 ms gives 416.667 ul, and the 1.000243 speed-up gives
// 416.768. The rows show the milliseconds clipped to 0 through durationSeconds × 1000: 10 950 ms
// becomes 10 000 and -40 becomes 0. The lower-bound flag passes through unchanged. An unknown flow
// unit or a default-built plan gives no dose.
INSTANTIATE_TEST_SUITE_P(Runs, DispensedDoseTest, testing::Values(
    DoseCase{"FarLimitBetweenWholeSeconds", TEN_ML_MIN, TEN_ML_MIN_PLAN, 2500, false,
             DispensedDose{2500, 416.76775441955, false}},
    DoseCase{"LowerBoundIsKept", TEN_ML_MIN, TEN_ML_MIN_PLAN, 2500, true, DispensedDose{2500, 416.76775441955, true}},
    DoseCase{"CappedAtThePlansDuration", TEN_ML_MIN, TEN_ML_MIN_PLAN, 10'950, false,
             DispensedDose{10'000, 1667.071017678200, false}},
    DoseCase{"NegativeTimeIsNothing", TEN_ML_MIN, TEN_ML_MIN_PLAN, -40, false, DispensedDose{0, 0, false}},
    // Step value 0.838729 rounds up to a count of 1: the pump steps at 0.84 of the rate.
    DoseCase{"CountRoundedUpSlowsThePump", channel("1", "100", "ml/min"), RunPlan{1, 1, 60}, 1234, false,
             DispensedDose{1234, 1724.9859766666668, false}},
    // Step value 1058056.63 at prescaler 64: count 16532 for 16532.13.
    DoseCase{"PrescaledCount", channel("14.5", "1", "ml/hr"), RunPlan{16532, 64, 60}, 3000, false,
             DispensedDose{3000, 0.8333401331981158, false}},
    DoseCase{"UnknownFlowUnit", channel("14.5", "10", "gal/hr"), TEN_ML_MIN_PLAN, 1000, false, std::nullopt},
    DoseCase{"PlanWithoutCount", TEN_ML_MIN, RunPlan{}, 1000, false, std::nullopt}),
    [](const testing::TestParamInfo<DoseCase>& info) { return std::string(info.param.name); });

} // namespace
