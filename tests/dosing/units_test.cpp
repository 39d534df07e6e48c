/*
 * Tests the unit helpers that turn a channel's text settings into numbers: flow unit factors,
 * duration multipliers, the seconds-per-unit factor of a volume target, half-up rounding, and
 * targetSeconds, which joins them into a run length. It also covers the unit list each target mode
 * offers. Unit and mode names are matched exactly, so wrong case or unknown text falls to a
 * neutral value or to no result. The doubles are compared exactly, which pins the factors bit for
 * bit along with the wrap and refusal rules of targetSeconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "pump_channel_settings.h"
#include "units.h"

namespace {

// The four factors keep the ratios of their units to ul/hr: 100 divided by 60, by 1000 and by
// 60000. Anything else, even the same unit in capitals or an empty string, gives 1.0. EXPECT_EQ on
// doubles is exact, so each factor must come out as the very double written here.
TEST(Units, FlowUnitFactors)
{
    EXPECT_EQ(flowUnitFactor("ul/hr"), 100.0);
    EXPECT_EQ(flowUnitFactor("ul/min"), 1.6666666666666667);
    EXPECT_EQ(flowUnitFactor("ml/hr"), 0.1);
    EXPECT_EQ(flowUnitFactor("ml/min"), 0.0016666666666666668);
    EXPECT_EQ(flowUnitFactor("ML/MIN"), 1.0);
    EXPECT_EQ(flowUnitFactor(""), 1.0);
}

// Case matters, and an unknown name, even a volume unit, counts as seconds.
TEST(Units, DurationMultipliers)
{
    EXPECT_EQ(durationUnitMultiplier("Second"), 1);
    EXPECT_EQ(durationUnitMultiplier("Minute"), 60);
    EXPECT_EQ(durationUnitMultiplier("Hour"), 3600);
    EXPECT_EQ(durationUnitMultiplier("hour"), 1);
    EXPECT_EQ(durationUnitMultiplier("ml"), 1);
}

struct FactorCase {
    const char* name;
    const char* targetUnit;
    const char* flowUnit;
    std::optional<double> factor;
};

class VolumeTimeFactor : public ::testing::TestWithParam<FactorCase> {};

// The factor is the seconds one target unit takes at one flow unit. For example, 1 ml at 1 ul/hr
// is 1000 hours, 3600000 s, and 1 ul at 1 ml/min is 0.001 min, 0.06 s.
TEST_P(VolumeTimeFactor, IsTheTablesEntry)
{
    EXPECT_EQ(volumeTimeFactor(GetParam().targetUnit, GetParam().flowUnit), GetParam().factor);
}

// A duration unit as the target, an unknown flow unit, or "ML" in capitals give no factor.
INSTANTIATE_TEST_SUITE_P(Units, VolumeTimeFactor, ::testing::Values(
    FactorCase{.name = "MicrolitresAtMicrolitresPerHour",   .targetUnit = "ul",     .flowUnit = "ul/hr",  .factor = 3600},
    FactorCase{.name = "MicrolitresAtMicrolitresPerMinute", .targetUnit = "ul",     .flowUnit = "ul/min", .factor = 60},
    FactorCase{.name = "MicrolitresAtMillilitresPerHour",   .targetUnit = "ul",     .flowUnit = "ml/hr",  .factor = 3.6},
    FactorCase{.name = "MicrolitresAtMillilitresPerMinute", .targetUnit = "ul",     .flowUnit = "ml/min", .factor = 0.06},
    FactorCase{.name = "MillilitresAtMicrolitresPerHour",   .targetUnit = "ml",     .flowUnit = "ul/hr",  .factor = 3600000},
    FactorCase{.name = "MillilitresAtMicrolitresPerMinute", .targetUnit = "ml",     .flowUnit = "ul/min", .factor = 60000},
    FactorCase{.name = "MillilitresAtMillilitresPerHour",   .targetUnit = "ml",     .flowUnit = "ml/hr",  .factor = 3600},
    FactorCase{.name = "MillilitresAtMillilitresPerMinute", .targetUnit = "ml",     .flowUnit = "ml/min", .factor = 60},
    FactorCase{.name = "DurationUnit",                      .targetUnit = "Minute", .flowUnit = "ml/hr",  .factor = std::nullopt},
    FactorCase{.name = "UnknownFlowUnit",                   .targetUnit = "ml",     .flowUnit = "l/hr",   .factor = std::nullopt},
    FactorCase{.name = "OtherCase",                         .targetUnit = "ML",     .flowUnit = "ml/hr",  .factor = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
    const char* name;
    double x;
    double expected;
};

class RoundHalfUp : public ::testing::TestWithParam<RoundCase> {};

// The cases fit floor(x + 0.5): halves go up, so -0.5 gives 0 and -2.5 gives -2. There is no cap,
// so 65535.5 gives 65536.
TEST_P(RoundHalfUp, RoundsAHalfUpward)
{
    EXPECT_EQ(roundHalfUp(GetParam().x), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, RoundHalfUp, ::testing::Values(
    RoundCase{.name = "Zero",              .x = 0.0,     .expected = 0.0},
    RoundCase{.name = "BelowHalf",         .x = 0.49,    .expected = 0.0},
    RoundCase{.name = "Half",              .x = 0.5,     .expected = 1.0},
    RoundCase{.name = "AboveHalf",         .x = 8.571,   .expected = 9.0},
    RoundCase{.name = "HalfAboveTwo",      .x = 2.5,     .expected = 3.0},
    RoundCase{.name = "MinusHalf",         .x = -0.5,    .expected = 0.0},
    RoundCase{.name = "BelowMinusHalf",    .x = -0.51,   .expected = -1.0},
    RoundCase{.name = "MinusTwoAndAHalf",  .x = -2.5,    .expected = -2.0},
    RoundCase{.name = "HalfAboveTheTimer", .x = 65535.5, .expected = 65536.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Non-finite input comes back unchanged rather than as a number.
TEST(Units, RoundHalfUpKeepsNanAndInfinity)
{
    EXPECT_TRUE(std::isnan(roundHalfUp(std::nan(""))));
    EXPECT_EQ(roundHalfUp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

struct TargetCase {
    const char* name;
    const char* mode;
    const char* value;
    const char* unit;
    const char* flowRate;
    const char* flowUnit;
    std::optional<std::uint32_t> expected;
};

class TargetSeconds : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetSeconds, GivesTheRunDuration)
{
    PumpChannelSettings settings;
    settings.targetMode = GetParam().mode;
    settings.targetValue = GetParam().value;
    settings.targetUnit = GetParam().unit;
    settings.flowRate = GetParam().flowRate;
    settings.flowUnit = GetParam().flowUnit;
    // In T_Volume mode the valued rows fit roundHalfUp(value × volumeTimeFactor(unit, flow unit) /
    // flow rate), taken modulo 2^32: 1 ul at 7 ul/min is 60 / 7 ≈ 8.571, giving 9, and 10 ul at 3
    // ul/hr is 36000 / 3 = 12000 s. An oversized result is refused, not wrapped: 1193047 ml at 1
    // ml/hr is 4294969200 s, past 4294967295, while 1193046 ml gives 4294965600. Yet -1 ul at 1
    // ul/hr, -3600 s, wraps to 4294963696, while -1e20 ml, a NaN volume, a blank flow rate or
    // 1e-300 ml/hr give no value.
    EXPECT_EQ(targetSeconds(settings), GetParam().expected);
}

// In Duration mode the count is read as a whole number before the unit multiplier: "1.9" Minute
// gives 1 × 60 = 60, while "0.5" and a blank give 0. The results are 32-bit unsigned: -1 Second is
// 4294967295 and -1 Minute is 4294967236, which is 2^32 - 60. The expected field is a uint32_t, so
// 1193047 × 3600 = 4294969200 is held as 1904. The count saturated at 2147483647, times 3600, is
// held as 4294963696. Only "Duration" and "T_Volume" select a mode; "duration" and a blank give no
// value.
INSTANTIATE_TEST_SUITE_P(Targets, TargetSeconds, ::testing::Values(
    TargetCase{.name = "NinetyMinutes",           .mode = "Duration", .value = "90",             .unit = "Minute",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 90 * 60},
    TargetCase{.name = "TwoHours",                .mode = "Duration", .value = "2",              .unit = "Hour",      .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 2 * 3600},
    TargetCase{.name = "Seconds",                 .mode = "Duration", .value = "45",             .unit = "Second",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 45},
    TargetCase{.name = "UnknownUnitIsSeconds",    .mode = "Duration", .value = "45",             .unit = "Fortnight", .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 45},
    TargetCase{.name = "CountReadAsInteger",      .mode = "Duration", .value = "1.9",            .unit = "Minute",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 60},
    TargetCase{.name = "HalfMinuteIsZero",        .mode = "Duration", .value = "0.5",            .unit = "Minute",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 0},
    TargetCase{.name = "BlankIsZero",             .mode = "Duration", .value = "",               .unit = "Minute",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 0},
    // Negative counts and overflow wrap in 32 bits.
    TargetCase{.name = "MinusOneSecondWraps",     .mode = "Duration", .value = "-1",             .unit = "Second",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 4294967295u},
    TargetCase{.name = "MinusOneMinuteWraps",     .mode = "Duration", .value = "-1",             .unit = "Minute",    .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 4294967236u},
    TargetCase{.name = "LargestHours",            .mode = "Duration", .value = "1193047",        .unit = "Hour",      .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 1193047u * 3600u},
    TargetCase{.name = "SaturatedCountWraps",     .mode = "Duration", .value = "99999999999999", .unit = "Hour",      .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 2147483647u * 3600u},
    TargetCase{.name = "MillilitreAtHalfPerHour", .mode = "T_Volume", .value = "1",              .unit = "ml",        .flowRate = "0.5",    .flowUnit = "ml/hr",  .expected = 2 * 3600},
    TargetCase{.name = "RoundsHalfUp",            .mode = "T_Volume", .value = "1",              .unit = "ul",        .flowRate = "7",      .flowUnit = "ul/min", .expected = 9},
    TargetCase{.name = "ThreeHoursTwentyMinutes", .mode = "T_Volume", .value = "10",             .unit = "ul",        .flowRate = "3",      .flowUnit = "ul/hr",  .expected = 3 * 3600 + 20 * 60},
    TargetCase{.name = "FiveHours",               .mode = "T_Volume", .value = "5",              .unit = "ml",        .flowRate = "1",      .flowUnit = "ml/hr",  .expected = 5 * 3600},
    TargetCase{.name = "NegativeVolumeWraps",     .mode = "T_Volume", .value = "-1",             .unit = "ul",        .flowRate = "1",      .flowUnit = "ul/hr",  .expected = 4294963696u},
    // No factor, or a result that is not finite or does not fit 32 bits.
    TargetCase{.name = "DurationUnitHasNoFactor", .mode = "T_Volume", .value = "5",              .unit = "Minute",    .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "UnknownFlowUnit",         .mode = "T_Volume", .value = "5",              .unit = "ml",        .flowRate = "1",      .flowUnit = "l/hr",   .expected = std::nullopt},
    TargetCase{.name = "BlankFlowRate",           .mode = "T_Volume", .value = "5",              .unit = "ml",        .flowRate = "",       .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "TinyFlowRate",            .mode = "T_Volume", .value = "5",              .unit = "ml",        .flowRate = "1e-300", .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "Beyond32Bits",            .mode = "T_Volume", .value = "1193047",        .unit = "ml",        .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "Within32Bits",            .mode = "T_Volume", .value = "1193046",        .unit = "ml",        .flowRate = "1",      .flowUnit = "ml/hr",  .expected = 1193046u * 3600u},
    TargetCase{.name = "FarBelowZero",            .mode = "T_Volume", .value = "-1e20",          .unit = "ml",        .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "NanVolume",               .mode = "T_Volume", .value = "nan",            .unit = "ml",        .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "ModeIsCaseSensitive",     .mode = "duration", .value = "5",              .unit = "Minute",    .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt},
    TargetCase{.name = "BlankMode",               .mode = "",         .value = "5",              .unit = "Minute",    .flowRate = "1",      .flowUnit = "ml/hr",  .expected = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Units, TargetUnitsOfEachMode)
{
    // items is the list a mode offers and forced the unit set for it; only the two exact mode
    // names give an entry, so "t_volume" and a blank give none.
    EXPECT_EQ(targetUnitsOf("T_Volume")->items, (std::vector<std::string>{"ul", "ml"}));
    EXPECT_EQ(targetUnitsOf("T_Volume")->forced, "ml");
    EXPECT_EQ(targetUnitsOf("Duration")->items, (std::vector<std::string>{"Second", "Minute", "Hour"}));
    EXPECT_EQ(targetUnitsOf("Duration")->forced, "Minute");
    EXPECT_FALSE(targetUnitsOf("t_volume"));
    EXPECT_FALSE(targetUnitsOf(""));
}

} // namespace
