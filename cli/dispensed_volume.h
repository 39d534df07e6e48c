#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "run_motion.h"

struct PumpChannelSettings;
struct RunPlan;

// A span rounded to whole seconds, half a second up.
std::uint32_t wholeSeconds(std::chrono::steady_clock::duration span);

// What a channel dispensed in a run: how long it was moving (at most its
// plan's duration), in milliseconds and in whole seconds, and the volume from the milliseconds at the rate the
// pump really steps at (nothing for an unknown flow unit or a plan without a
// count). A lower bound when the pump may have gone on.
struct Dispensed {
    std::int64_t milliseconds = 0;
    std::uint32_t seconds = 0;
    std::optional<double> microlitres;
    bool lowerBound = false;
};

// From the time the run job measured the channel moving (nothing: it did not move).
Dispensed dispensedIn(const std::optional<ChannelMotion>& moved, const PumpChannelSettings& settings,
                      const RunPlan& plan);
