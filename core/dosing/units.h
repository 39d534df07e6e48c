#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PumpChannelSettings;

// The console's vocabularies, each in the order its list shows them.
inline constexpr std::array<std::string_view, 4> FLOW_UNITS = {"ul/hr", "ul/min", "ml/hr", "ml/min"};
inline constexpr std::array<std::string_view, 2> TARGET_MODES = {"Duration", "T_Volume"};
inline constexpr std::array<std::string_view, 3> DURATION_UNITS = {"Second", "Minute", "Hour"};
inline constexpr std::array<std::string_view, 2> VOLUME_UNITS = {"ul", "ml"};

inline constexpr std::string_view DURATION_MODE = "Duration";
inline constexpr std::string_view VOLUME_MODE = "T_Volume";

// The target units a mode's list offers, in list order, and the one that
// picking the mode selects.
struct TargetUnits {
    std::vector<std::string> items;
    std::string forced;
};

// The target units of "Duration" or "T_Volume"; none for any other mode.
std::optional<TargetUnits> targetUnitsOf(std::string_view targetMode);

// Scales a step rate to the flow unit; an unknown unit leaves it unscaled (1.0).
double flowUnitFactor(std::string_view flowUnit);

// Seconds per unit of a Duration target; "Second" and any unknown unit give 1.
std::int32_t durationUnitMultiplier(std::string_view targetUnit);

// Seconds per (target volume / flow rate) for a T_Volume target; none for a
// pair outside the two volume units and the four flow units.
std::optional<double> volumeTimeFactor(std::string_view targetUnit, std::string_view flowUnit);

// floor(x) + 1 when the fraction is at least one half, else floor(x); stays a
// double. NaN and infinities come back unchanged.
double roundHalfUp(double x);

// A channel's run duration in whole seconds. Duration mode counts in 32-bit
// integers with wrap-around, so a negative count reads as a large value.
// T_Volume gives no value without a factor, or when the rounded result is not
// finite or lies outside the 32-bit range; any other mode gives no value.
std::optional<std::uint32_t> targetSeconds(const PumpChannelSettings& settings);
