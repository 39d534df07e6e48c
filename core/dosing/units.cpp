/*
 * Maps unit and mode names to numeric factors and turns a record's target into whole seconds.
 * targetSeconds chooses by mode. Duration multiplies the integer count by the unit's seconds.
 * T_Volume divides volume by flow rate, scales the result by volumeTimeFactor and rounds it with
 * roundHalfUp.
 */
#include "units.h"

#include <cmath>

#include "c_number.h"
#include "pump_channel_settings.h"

std::optional<TargetUnits> targetUnitsOf(std::string_view targetMode)
{
    if (targetMode == VOLUME_MODE)
        return TargetUnits{{VOLUME_UNITS.begin(), VOLUME_UNITS.end()}, "ml"};
    if (targetMode == DURATION_MODE)
        return TargetUnits{{DURATION_UNITS.begin(), DURATION_UNITS.end()}, "Minute"};
    return std::nullopt;
}

double flowUnitFactor(std::string_view flowUnit)
{
    if (flowUnit == "ul/hr")
        return 100.0;
    if (flowUnit == "ul/min")
        return 100.0 / 60;
    if (flowUnit == "ml/hr")
        return 0.1;
    if (flowUnit == "ml/min")
        return 0.1 / 60;
    return 1.0;
}

std::int32_t durationUnitMultiplier(std::string_view targetUnit)
{
    if (targetUnit == "Minute")
        return 60;
    if (targetUnit == "Hour")
        return 3600;
    return 1;
}

std::optional<double> volumeTimeFactor(std::string_view targetUnit, std::string_view flowUnit)
{
    static constexpr double microlitre[] = {3600, 60, 3.6, 0.06};
    static constexpr double millilitre[] = {3600000, 60000, 3600, 60};
    // Each row is indexed in FLOW_UNITS order, so its four columns must stay aligned with that
    // array.
    const double* row = targetUnit == "ul" ? microlitre : targetUnit == "ml" ? millilitre : nullptr;
    if (row == nullptr)
        return std::nullopt;
    for (std::size_t i = 0; i < FLOW_UNITS.size(); ++i) {
        if (FLOW_UNITS[i] == flowUnit)
            return row[i];
    }
    return std::nullopt;
}

double roundHalfUp(double x)
{
    const double r = std::floor(x);
    // Example: 2.5 gives 3, and -2.5 gives -2, since floor(-2.5) is -3 and the fraction 0.5 rounds
    // up.
    return x - r >= 0.5 ? r + 1 : r;
}

namespace {

std::uint32_t durationSeconds(const PumpChannelSettings& settings)
{
    const auto count = static_cast<std::uint32_t>(readInteger(settings.targetValue));
    // Unsigned multiplication wraps modulo 2^32, so a count read as -1 with Minute becomes
    // 4294967236.
    return count * static_cast<std::uint32_t>(durationUnitMultiplier(settings.targetUnit));
}

std::optional<std::uint32_t> volumeSeconds(const PumpChannelSettings& settings)
{
    const auto factor = volumeTimeFactor(settings.targetUnit, settings.flowUnit);
    if (!factor)
        return std::nullopt;
    // Example: 10 ml at 1 ml/min gives 10 / 1 x 60 = 600 seconds.
    const double x = roundHalfUp(readReal(settings.targetValue) / readReal(settings.flowRate) * *factor);
    // Only a value that fits 32 bits is converted; a negative one wraps the way
    // a negative Duration count does.
    if (!std::isfinite(x) || x < -2147483648.0 || x >= 4294967296.0)
        return std::nullopt;
    // Passing through int64 lets an in-range negative result convert with wrap-around.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
}

} // namespace

std::optional<std::uint32_t> targetSeconds(const PumpChannelSettings& settings)
{
    if (settings.targetMode == DURATION_MODE)
        return durationSeconds(settings);
    if (settings.targetMode == VOLUME_MODE)
        return volumeSeconds(settings);
    return std::nullopt;
}
