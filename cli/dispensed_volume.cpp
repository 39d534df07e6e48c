#include "dispensed_volume.h"

#include <string_view>

#include "c_number.h"
#include "pump_channel_settings.h"
#include "run_timeline.h"

namespace {

std::optional<double> microlitresPerSecondPerUnit(std::string_view flowUnit)
{
    if (flowUnit == "ul/hr")
        return 1.0 / 3600;
    if (flowUnit == "ul/min")
        return 1.0 / 60;
    if (flowUnit == "ml/hr")
        return 1000.0 / 3600;
    if (flowUnit == "ml/min")
        return 1000.0 / 60;
    return std::nullopt;
}

} // namespace

std::optional<double> flowMicrolitresPerSecond(const PumpChannelSettings& settings)
{
    const auto perUnit = microlitresPerSecondPerUnit(settings.flowUnit);
    if (!perUnit)
        return std::nullopt;
    return readReal(settings.flowRate) * *perUnit;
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
