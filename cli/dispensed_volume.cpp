/*
 * Turns the measured moving time into what a channel dispensed, taking time and volume from
 * dispensedDose whenever it gives them.
 */
#include "dispensed_volume.h"

#include "dispensed_dose.h"

std::uint32_t wholeSeconds(std::chrono::steady_clock::duration span)
{
    using namespace std::chrono;
    if (span <= steady_clock::duration::zero())
        return 0;
    // Adding half a second before truncating makes 1499 ms give 1 and 1500 ms give 2; a zero or
    // negative span gives 0.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(span + milliseconds(500)).count() / 1000);
}

Dispensed dispensedIn(const std::optional<ChannelMotion>& moved, const PumpChannelSettings& settings,
                      const RunPlan& plan)
{
    using namespace std::chrono;
    Dispensed dispensed;
    if (moved) {
        dispensed.milliseconds = moved->milliseconds;
        dispensed.seconds = wholeSeconds(milliseconds(moved->milliseconds));
        dispensed.lowerBound = moved->lowerBound;
    }
    // With no motion this sees 0 ms and no lower bound; the dose never changes lowerBound.
    if (const auto dose = dispensedDose(settings, plan, dispensed.milliseconds, dispensed.lowerBound)) {
        dispensed.milliseconds = dose->milliseconds;
        dispensed.seconds = wholeSeconds(milliseconds(dose->milliseconds));
        dispensed.microlitres = dose->microlitres;
    }
    return dispensed;
}
