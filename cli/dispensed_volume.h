#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "channel.h"

struct PumpChannelSettings;
struct RunPlan;
class RunTimeline;

// The channel's flow rate in microlitres per second, from its flow rate text and
// unit; nothing for a unit outside the console's four.
std::optional<double> flowMicrolitresPerSecond(const PumpChannelSettings& settings);

// How fast the pump really steps for the plan, relative to the rate asked for:
// the step value over the rounded, prescaled count it is sent as.
double stepRateRatio(const PumpChannelSettings& settings, const RunPlan& plan);

// What the plan delivers over its full duration, in microlitres: the flow rate
// times the step-rate ratio times the duration. Nothing for an unknown flow unit.
std::optional<double> plannedMicrolitres(const PumpChannelSettings& settings, const RunPlan& plan);

// A span rounded to whole seconds, half a second up.
std::uint32_t wholeSeconds(std::chrono::steady_clock::duration span);

// What a channel dispensed in this many seconds of moving, in microlitres.
std::optional<double> dispensedMicrolitres(const PumpChannelSettings& settings, std::uint32_t seconds);

// What a channel dispensed in a run: how long it was moving, in milliseconds
// and in whole seconds, and its flow rate times the whole seconds (nothing for
// an unknown flow unit). A lower bound when the pump may have gone on.
struct Dispensed {
    std::int64_t milliseconds = 0;
    std::uint32_t seconds = 0;
    std::optional<double> microlitres;
    bool lowerBound = false;
};

Dispensed dispensedIn(const RunTimeline& timeline, Channel channel, const PumpChannelSettings& settings);
