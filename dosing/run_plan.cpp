/*
 * Plans RUN. planRun reads the controls, then refuses when a job is active, no channel is
 * selected, or a selected channel has unusable parameters. After that it plans each selected
 * channel in turn, A then B: the step timer count and prescaler from stepValue, the duration from
 * targetSeconds, and the channel's clock, with the controls written back after each success. The
 * first refusal ends the planning.
 */
#include "run_plan.h"

#include <array>
#include <utility>

#include "dosing_state.h"
#include "job_flags.h"
#include "record_exchange.h"
#include "c_number.h"
#include "units.h"

namespace {

constexpr double MAX_TIMER_COUNT = 65535;
constexpr std::uint32_t MAX_DURATION_SECONDS = 65535;

bool isSelected(const PumpChannelSettings& settings)
{
    // Only exactly 1 counts; a 2, although it ticks the box, does not select.
    return settings.selected == 1;
}

std::string parameterMessage(Channel channel)
{
    return channel == Channel::A ? "Please Enter the Valuable Parameters Of Syringe Pump A"
                                 : "Please Enter the Valuable Parameters Of Syringe Pump B";
}

std::string durationMessage(Channel channel, const PumpChannelSettings& settings)
{
    if (settings.targetMode == VOLUME_MODE) {
        return channel == Channel::A
            ? "Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours"
            : "Please Adjust Target Volume Or Flowrate Of Syringe PumpB To Get A Duration Between 1 Second to 18 Hours";
    }
    return channel == Channel::A ? "Please Enter the SPA Duration Between 1 Second To 18 Hours"
                                 : "Please Enter the SPB Duration Between 1 Second To 18 Hours";
}

// A zero reading of any parameter, or a step rate the pump's timer cannot
// carry, makes the channel's parameters unusable.
bool hasUsableParameters(const PumpChannelSettings& settings)
{
    // readReal turns unreadable text into 0, so text such as "abc" is refused here too.
    if (readReal(settings.flowRate) == 0 || readReal(settings.syringeDiameter) == 0
        || readReal(settings.targetValue) == 0)
        return false;
    return fitsStepTimer(stepTimerSetting(settings));
}

// Computes a selected channel's plan and shows its duration; the refusal when
// the duration is out of range. The plan and clock keep what was computed even
// then, but the controls are not refreshed.
std::optional<std::string> planChannel(DosingState& state, Channel channel, RecordExchange& console)
{
    PumpChannelSettings& settings = state.record(channel);
    RunPlan& plan = state.plan(channel);
    const StepTimerSetting step = stepTimerSetting(settings);
    plan.timerCount = step.timerCount;
    plan.prescaler = step.prescaler;
    const auto seconds = targetSeconds(settings);
    // With no duration from targetSeconds, the refusal comes before the plan's duration or clock
    // is set.
    if (!seconds)
        return durationMessage(channel, settings);
    plan.durationSeconds = *seconds;
    setClock(state.clock(channel), settings, *seconds);
    // Checked only after the plan and the clock are written, so they hold the out-of-range
    // duration.
    if (*seconds > MAX_DURATION_SECONDS)
        return durationMessage(channel, settings);
    console.writeControls();
    return std::nullopt;
}

} // namespace

double stepValue(const PumpChannelSettings& settings)
{
    const double d = readReal(settings.syringeDiameter);
    const double f = readReal(settings.flowRate);
    // For example, diameter 10 and flow 100 give 100·8143/100 = 8143; with a unit factor of 1 this
    // becomes 8143·6·1.03 = 50323.74.
    double value = d * d * 8143 / f;
    value = value * flowUnitFactor(settings.flowUnit) * 6 * 1.03;
    return value;
}

StepTimerSetting prescaleStepValue(double stepValue)
{
    // Multipliers rather than divisions, each from the unprescaled value; as
    // powers of two they give the exact quotient.
    static constexpr std::array<std::pair<std::int32_t, double>, 4> steps = {{
        {1, 1.0}, {8, 0.125}, {64, 0.015625}, {256, 0.00390625},
    }};
    for (const auto& [prescaler, multiplier] : steps) {
        const double count = roundHalfUp(stepValue * multiplier);
        // The first prescaler whose rounded count fits wins: 50323.74 rounds to 50324 at prescaler
        // 1, while 200000 moves on to 25000 at prescaler 8. A NaN also passes this test, and
        // fitsStepTimer rejects it.
        if (!(count > MAX_TIMER_COUNT))
            return {count, prescaler};
    }
    // 1024 is returned even when the count is still too large; fitsStepTimer catches that.
    return {roundHalfUp(stepValue * 0.0009765625), 1024};
}

StepTimerSetting stepTimerSetting(const PumpChannelSettings& settings)
{
    return prescaleStepValue(stepValue(settings));
}

bool fitsStepTimer(const StepTimerSetting& setting)
{
    // A count that rounds to 0 is rejected, and so is NaN, which fails both comparisons.
    return setting.timerCount >= 1 && setting.timerCount <= MAX_TIMER_COUNT;
}

RunVerdict planRun(DosingState& state, JobFlags& flags, RecordExchange& console)
{
    // Cleared on every RUN attempt, including refused ones.
    flags.stopRequested = false;
    console.readControls();
    if (flags.runActive || flags.homeActive)
        return {"One Program Already Running"};
    if (!isSelected(state.record(Channel::A)) && !isSelected(state.record(Channel::B)))
        return {"Please Select a Syringe Pump"};
    // Every selected channel's parameters are checked before any planning, so a bad B stops the
    // run before A's plan is touched.
    for (const Channel channel : {Channel::A, Channel::B}) {
        if (isSelected(state.record(channel)) && !hasUsableParameters(state.record(channel)))
            return {parameterMessage(channel)};
    }
    for (const Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(state.record(channel)))
            continue;
        // A is planned first, so a duration refusal for B leaves A's new plan and clock in place.
        if (auto refusal = planChannel(state, channel, console))
            return {std::move(refusal)};
    }
    return {};
}
