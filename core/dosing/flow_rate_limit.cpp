#include "flow_rate_limit.h"

#include <cmath>
#include <cstdio>

#include "c_number.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

namespace {

// The step values at the two edges, from the plan's own rounding: a count that
// rounds half up above 65535 at prescaler 1024 is too slow, and a count that
// rounds below 1 at prescaler 1 is too fast.
constexpr double SLOWEST_STEP_VALUE = 65535.5 * 1024;
constexpr double FASTEST_STEP_VALUE = 0.5;

std::string fourDigits(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", rate);
    return text;
}

// Whether RUN accepts the rate as the operator would type it.
bool carries(const PumpChannelSettings& settings, const std::string& rate)
{
    const double value = stepValue(readReal(settings.syringeDiameter), readReal(rate), settings.flowUnit);
    return std::isfinite(value) && fitsStepTimer(prescaleStepValue(value));
}

} // namespace

std::optional<std::string> flowRateLimitText(const PumpChannelSettings& settings, RateLimit limit)
{
    // The step value is inversely proportional to the flow rate.
    const double atRateOne = stepValue(readReal(settings.syringeDiameter), 1.0, settings.flowUnit);
    const bool slowest = limit == RateLimit::Slowest;
    const double rate = atRateOne / (slowest ? SLOWEST_STEP_VALUE : FASTEST_STEP_VALUE);
    if (!std::isfinite(rate) || !(rate > 0))
        return std::nullopt;
    // The exact limit lies within half a fourth digit of the nearest four-digit
    // rate; walking inward from one step outside it, the first rate the plan
    // carries is the limit as shown.
    const double digit = std::pow(10.0, std::floor(std::log10(rate)) - 3);
    const double nearest = std::round(rate / digit);
    for (int step = -1; step <= 2; ++step) {
        const std::string text = fourDigits((slowest ? nearest + step : nearest - step) * digit);
        if (carries(settings, text))
            return text;
    }
    return std::nullopt;
}
