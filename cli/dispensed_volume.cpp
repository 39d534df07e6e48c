#include "dispensed_volume.h"

#include "c_number.h"
#include "pump_channel_settings.h"
#include "run_plan.h"
#include "run_timeline.h"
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

double stepRateRatio(const PumpChannelSettings& settings, const RunPlan& plan)
{
    return stepValue(settings) / (plan.timerCount * plan.prescaler);
}

std::optional<double> plannedMicrolitres(const PumpChannelSettings& settings, const RunPlan& plan)
{
    const auto rate = flowMicrolitresPerSecond(settings);
    if (!rate)
        return std::nullopt;
    return *rate * stepRateRatio(settings, plan) * plan.durationSeconds;
}

std::uint32_t wholeSeconds(std::chrono::steady_clock::duration span)
{
    using namespace std::chrono;
    if (span <= steady_clock::duration::zero())
        return 0;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(span + milliseconds(500)).count() / 1000);
}

std::optional<double> dispensedMicrolitres(const PumpChannelSettings& settings, std::uint32_t seconds)
{
    const auto rate = flowMicrolitresPerSecond(settings);
    if (!rate)
        return std::nullopt;
    return *rate * seconds;
}

Dispensed dispensedIn(const RunTimeline& timeline, Channel channel, const PumpChannelSettings& settings)
{
    using namespace std::chrono;
    Dispensed dispensed;
    if (const auto span = timeline.moving(channel)) {
        const auto moving = span->to.steady - span->from.steady;
        dispensed.milliseconds = duration_cast<milliseconds>(moving).count();
        dispensed.seconds = wholeSeconds(moving);
        dispensed.lowerBound = span->lowerBound;
    }
    dispensed.microlitres = dispensedMicrolitres(settings, dispensed.seconds);
    return dispensed;
}
