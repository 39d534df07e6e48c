#pragma once

#include <cstdint>
#include <optional>

struct PumpChannelSettings;
struct RunPlan;

// What one channel of a run dispensed: the time it moved, in milliseconds and
// at most its plan's duration, and the volume at full precision. A lower bound
// where the end of the motion is not known (the line failed, a stop was not
// confirmed, the record stops early): the pump moved at least this much.
struct DispensedDose {
    std::int64_t milliseconds = 0;
    double microlitres = 0;
    bool lowerBound = false;

    bool operator==(const DispensedDose&) const = default;
};

// The channel's flow rate in microlitres per second, from its flow rate text and
// unit; nothing for a unit outside the console's four.
std::optional<double> flowMicrolitresPerSecond(const PumpChannelSettings& settings);

// The rate the pump really steps at relative to the rate asked for: the step
// value over the rounded count times the prescaler. Nothing for a plan that
// holds no count.
std::optional<double> stepRateRatio(double stepValue, const RunPlan& plan);

// Flow rate (ul/s) x stepValue / (timerCount x prescaler) x the time moved,
// the time first kept within 0 and the plan's duration. Nothing where the flow
// unit or the plan gives no rate.
std::optional<DispensedDose> dispensedDose(const PumpChannelSettings& settings, const RunPlan& plan,
                                           std::int64_t movedMilliseconds, bool lowerBound);
