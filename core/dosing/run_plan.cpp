#include "run_plan.h"

#include <array>
#include <cmath>
#include <utility>

#include "c_number.h"
#include "dosing_state.h"
#include "flow_rate_limit.h"
#include "job_flags.h"
#include "list_choice.h"
#include "number_text.h"
#include "record_exchange.h"
#include "units.h"

namespace {

constexpr double MAX_TIMER_COUNT = 65535;
constexpr std::uint32_t MAX_DURATION_SECONDS = 65535;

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

std::string flowRateMessage(Channel channel, RateLimit limit, const std::string& rate)
{
    const std::string pump = channel == Channel::A ? "A" : "B";
    return limit == RateLimit::Slowest
        ? "The flow rate of Syringe Pump " + pump
            + " is too low for this syringe diameter: the pump's slowest is " + rate + "."
        : "The flow rate of Syringe Pump " + pump
            + " is too high for this syringe diameter: the pump's fastest is " + rate + ".";
}

std::string pumpName(Channel channel)
{
    return channel == Channel::A ? "Syringe Pump A" : "Syringe Pump B";
}

// A text that reads as 0 (blank and non-numeric text included) cannot be run.
std::optional<std::string> zeroRefusal(Channel channel, const PumpChannelSettings& settings)
{
    if (readReal(settings.flowRate) == 0 || readReal(settings.syringeDiameter) == 0
        || readReal(settings.targetValue) == 0)
        return parameterMessage(channel);
    return std::nullopt;
}

// A number runs only as typed: "1 5" would run as 1, and 1.5 Minutes as 1 Minute.
std::optional<std::string> typedNumberRefusal(Channel channel, const PumpChannelSettings& settings)
{
    const std::pair<const char*, const std::string*> numbers[] = {
        {"diameter", &settings.syringeDiameter},
        {"flow rate", &settings.flowRate},
        {"target value", &settings.targetValue},
    };
    for (const auto& [field, text] : numbers) {
        if (!isDecimalNumber(*text))
            return "The " + std::string(field) + " of " + pumpName(channel) + " is not a number: \""
                + *text + "\".";
    }
    if (settings.targetMode == DURATION_MODE && !isWholeNumber(settings.targetValue))
        return "The target value of " + pumpName(channel) + " is not a whole number: \""
            + settings.targetValue + "\".";
    return std::nullopt;
}

// A step value that is negative or not finite makes the parameters unusable; a
// step rate beyond the pump's 16-bit timer gets the rate it can carry at this
// diameter.
std::optional<std::string> stepRefusal(Channel channel, const PumpChannelSettings& settings)
{
    const double value = stepValue(settings);
    if (std::signbit(value) || !std::isfinite(value))
        return parameterMessage(channel);
    const StepTimerSetting step = prescaleStepValue(value);
    if (fitsStepTimer(step))
        return std::nullopt;
    const RateLimit limit = step.timerCount < 1 ? RateLimit::Fastest : RateLimit::Slowest;
    const auto rate = flowRateLimitText(settings, limit);
    if (!rate)
        return parameterMessage(channel);
    return flowRateMessage(channel, limit, *rate + " " + settings.flowUnit);
}

// Writes what RUN computed for a selected channel into the console's plan and
// clock. The plan and clock keep what was computed even when its duration is
// refused, but the controls are then not refreshed.
std::optional<std::string> applyChannelPlan(DosingState& state, Channel channel, RecordExchange& console)
{
    PumpChannelSettings& settings = state.record(channel);
    ChannelPlanning planning = planChannel(channel, settings);
    RunPlan& plan = state.plan(channel);
    plan.timerCount = planning.plan.timerCount;
    plan.prescaler = planning.plan.prescaler;
    if (planning.seconds) {
        plan.durationSeconds = *planning.seconds;
        setClock(state.clock(channel), settings, *planning.seconds);
    }
    if (planning.refusal)
        return std::move(planning.refusal);
    console.writeControls();
    return std::nullopt;
}

} // namespace

double stepValue(const PumpChannelSettings& settings)
{
    return stepValue(readReal(settings.syringeDiameter), readReal(settings.flowRate), settings.flowUnit);
}

double stepValue(double diameter, double flowRate, std::string_view flowUnit)
{
    double value = diameter * diameter * 8143 / flowRate;
    value = value * flowUnitFactor(flowUnit) * 6 * 1.03;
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
        if (!(count > MAX_TIMER_COUNT))
            return {count, prescaler};
    }
    return {roundHalfUp(stepValue * 0.0009765625), 1024};
}

StepTimerSetting stepTimerSetting(const PumpChannelSettings& settings)
{
    return prescaleStepValue(stepValue(settings));
}

bool fitsStepTimer(const StepTimerSetting& setting)
{
    return setting.timerCount >= 1 && setting.timerCount <= MAX_TIMER_COUNT;
}

std::optional<std::string> parameterRefusal(const std::array<PumpChannelSettings, 2>& records)
{
    const auto selected = [&](Channel channel) { return isSelected(records[channelIndex(channel)]); };
    if (!selected(Channel::A) && !selected(Channel::B))
        return "Please Select a Syringe Pump";
    // Every parameter check of both channels comes before any computation.
    for (const auto check : {zeroRefusal, typedNumberRefusal, stepRefusal}) {
        for (const Channel channel : {Channel::A, Channel::B}) {
            if (!selected(channel))
                continue;
            if (auto refusal = check(channel, records[channelIndex(channel)]))
                return refusal;
        }
    }
    return std::nullopt;
}

ChannelPlanning planChannel(Channel channel, const PumpChannelSettings& settings)
{
    ChannelPlanning planning;
    const StepTimerSetting step = stepTimerSetting(settings);
    planning.plan.timerCount = step.timerCount;
    planning.plan.prescaler = step.prescaler;
    planning.seconds = targetSeconds(settings);
    if (!planning.seconds) {
        planning.refusal = durationMessage(channel, settings);
        return planning;
    }
    planning.plan.durationSeconds = *planning.seconds;
    // A volume the pump would deliver in under half a second rounds to a run of
    // 0 seconds, which would deliver nothing and still report completion.
    const bool noTime = *planning.seconds == 0 && settings.targetMode == VOLUME_MODE;
    if (*planning.seconds > MAX_DURATION_SECONDS || noTime)
        planning.refusal = durationMessage(channel, settings);
    return planning;
}

RecordsPlan planRecords(const std::array<PumpChannelSettings, 2>& records)
{
    if (auto refusal = parameterRefusal(records))
        return {std::move(refusal), {}};
    RecordsPlan planned;
    for (const Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(records[channelIndex(channel)]))
            continue;
        ChannelPlanning planning = planChannel(channel, records[channelIndex(channel)]);
        if (planning.refusal)
            return {std::move(planning.refusal), {}};
        planned.plans[channelIndex(channel)] = planning.plan;
    }
    return planned;
}

RunVerdict planRun(DosingState& state, JobFlags& flags, RecordExchange& console)
{
    console.readControls();
    // A refusal while a job runs keeps the stop that job has yet to act on.
    if (flags.runActive || flags.homeActive)
        return {"One Program Already Running"};
    flags.stopRequested = false;
    if (auto refusal = parameterRefusal(state.records))
        return {std::move(refusal)};
    for (const Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(state.record(channel)))
            continue;
        if (auto refusal = applyChannelPlan(state, channel, console))
            return {std::move(refusal)};
    }
    return {};
}
