#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "pump_channel_settings.h"
#include "units.h"

namespace {

TEST(Units, FlowUnitFactors)
{
    EXPECT_EQ(flowUnitFactor("ul/hr"), 100.0);
    EXPECT_EQ(flowUnitFactor("ul/min"), 1.6666666666666667);
    EXPECT_EQ(flowUnitFactor("ml/hr"), 0.1);
    EXPECT_EQ(flowUnitFactor("ml/min"), 0.0016666666666666668);
    EXPECT_EQ(flowUnitFactor("ML/MIN"), 1.0);
    EXPECT_EQ(flowUnitFactor(""), 1.0);
}

TEST(Units, DurationMultipliers)
{
    EXPECT_EQ(durationUnitMultiplier("Second"), 1);
    EXPECT_EQ(durationUnitMultiplier("Minute"), 60);
    EXPECT_EQ(durationUnitMultiplier("Hour"), 3600);
    EXPECT_EQ(durationUnitMultiplier("hour"), 1);
    EXPECT_EQ(durationUnitMultiplier("ml"), 1);
}

TEST(Units, VolumeTimeFactorTable)
{
    const double expected[2][4] = {{3600, 60, 3.6, 0.06}, {3600000, 60000, 3600, 60}};
    for (std::size_t row = 0; row < VOLUME_UNITS.size(); ++row) {
        for (std::size_t column = 0; column < FLOW_UNITS.size(); ++column)
            EXPECT_EQ(volumeTimeFactor(VOLUME_UNITS[row], FLOW_UNITS[column]), expected[row][column]);
    }
    EXPECT_EQ(volumeTimeFactor("Minute", "ml/hr"), std::nullopt);
    EXPECT_EQ(volumeTimeFactor("ml", "l/hr"), std::nullopt);
    EXPECT_EQ(volumeTimeFactor("ML", "ml/hr"), std::nullopt);
}

TEST(Units, RoundHalfUp)
{
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {0.0, 0.0}, {0.49, 0.0}, {0.5, 1.0}, {8.571, 9.0}, {2.5, 3.0},
        {-0.5, 0.0}, {-0.51, -1.0}, {-2.5, -2.0}, {65535.5, 65536.0},
    };
    for (const auto& row : cases)
        EXPECT_EQ(roundHalfUp(row.x), row.expected) << row.x;
    EXPECT_TRUE(std::isnan(roundHalfUp(std::nan(""))));
    EXPECT_EQ(roundHalfUp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

struct TargetCase {
    const char* mode;
    const char* value;
    const char* unit;
    const char* flowRate;
    const char* flowUnit;
    std::optional<std::uint32_t> expected;
};

const TargetCase TARGET_CASES[] = {
    {"Duration", "90", "Minute", "1", "ul/hr", 90 * 60},
    {"Duration", "2", "Hour", "1", "ul/hr", 2 * 3600},
    {"Duration", "45", "Second", "1", "ul/hr", 45},
    {"Duration", "45", "Fortnight", "1", "ul/hr", 45},
    {"Duration", "1.9", "Minute", "1", "ul/hr", 60},
    {"Duration", "0.5", "Minute", "1", "ul/hr", 0},
    {"Duration", "", "Minute", "1", "ul/hr", 0},
    // Negative counts and overflow wrap in 32 bits.
    {"Duration", "-1", "Second", "1", "ul/hr", 4294967295u},
    {"Duration", "-1", "Minute", "1", "ul/hr", 4294967236u},
    {"Duration", "1193047", "Hour", "1", "ul/hr", 1193047u * 3600u},
    {"Duration", "99999999999999", "Hour", "1", "ul/hr", 2147483647u * 3600u},
    {"T_Volume", "1", "ml", "0.5", "ml/hr", 2 * 3600},
    {"T_Volume", "1", "ul", "7", "ul/min", 9},
    {"T_Volume", "10", "ul", "3", "ul/hr", 3 * 3600 + 20 * 60},
    {"T_Volume", "5", "ml", "1", "ml/hr", 5 * 3600},
    {"T_Volume", "-1", "ul", "1", "ul/hr", 4294963696u},
    // No factor, or a result that is not finite or does not fit 32 bits.
    {"T_Volume", "5", "Minute", "1", "ml/hr", std::nullopt},
    {"T_Volume", "5", "ml", "1", "l/hr", std::nullopt},
    {"T_Volume", "5", "ml", "", "ml/hr", std::nullopt},
    {"T_Volume", "5", "ml", "1e-300", "ml/hr", std::nullopt},
    {"T_Volume", "1193047", "ml", "1", "ml/hr", std::nullopt},
    {"T_Volume", "1193046", "ml", "1", "ml/hr", 1193046u * 3600u},
    {"T_Volume", "-1e20", "ml", "1", "ml/hr", std::nullopt},
    {"T_Volume", "nan", "ml", "1", "ml/hr", std::nullopt},
    {"duration", "5", "Minute", "1", "ml/hr", std::nullopt},
    {"", "5", "Minute", "1", "ml/hr", std::nullopt},
};

TEST(Units, TargetSeconds)
{
    for (const auto& row : TARGET_CASES) {
        PumpChannelSettings settings;
        settings.targetMode = row.mode;
        settings.targetValue = row.value;
        settings.targetUnit = row.unit;
        settings.flowRate = row.flowRate;
        settings.flowUnit = row.flowUnit;
        EXPECT_EQ(targetSeconds(settings), row.expected)
            << row.mode << ' ' << row.value << ' ' << row.unit << " at " << row.flowRate << ' ' << row.flowUnit;
    }
}

} // namespace
