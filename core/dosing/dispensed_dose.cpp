#include "dispensed_dose.h"

#include <algorithm>
#include <cmath>

#include "c_number.h"
#include "pump_channel_settings.h"
#include "run_plan.h"
#include "units.h"

// A T_Volume duration is target / flow rate x this factor, so with a target in
// microlitres the factor is the seconds one flow unit takes for a microlitre.
std::optional<double> flowMicrolitresPerSecond(const PumpChannelSettings& settings)
{
    const auto secondsPerMicrolitre = volumeTimeFactor("ul", settings.flowUnit);
    if (!secondsPerMicrolitre)
        return std::nullopt;
    return readReal(settings.flowRate) / *secondsPerMicrolitre;
}

std::optional<double> stepRateRatio(double stepValue, const RunPlan& plan)
{
    const double steps = plan.timerCount * plan.prescaler;
    if (!(steps > 0) || !std::isfinite(stepValue))
        return std::nullopt;
    return stepValue / steps;
}

std::optional<DispensedDose> dispensedDose(const PumpChannelSettings& settings, const RunPlan& plan,
                                           std::int64_t movedMilliseconds, bool lowerBound)
{
    const auto rate = flowMicrolitresPerSecond(settings);
    const auto ratio = stepRateRatio(stepValue(settings), plan);
    if (!rate || !ratio)
        return std::nullopt;
    const std::int64_t limit = std::int64_t{plan.durationSeconds} * 1000;
    const std::int64_t milliseconds = std::clamp<std::int64_t>(movedMilliseconds, 0, limit);
    return DispensedDose{milliseconds, *rate * *ratio * double(milliseconds) / 1000, lowerBound};
}
