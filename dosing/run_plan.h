#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DosingState;
struct JobFlags;
struct PumpChannelSettings;
class RecordExchange;

// One channel's run in the pump's own terms, written by RUN and read by the run job.
struct RunPlan {
    double timerCount = 0;            // a whole number, 1..65535 in any plan RUN lets through
    std::int32_t prescaler = 0;       // 1, 8, 64, 256 or 1024
    std::uint32_t durationSeconds = 0;

    bool operator==(const RunPlan&) const = default;
};

// The pump's step timer setting for a channel's record.
struct StepTimerSetting {
    double timerCount = 0;
    std::int32_t prescaler = 0;
};

StepTimerSetting stepTimerSetting(const PumpChannelSettings& settings);

// The outcome of RUN: either the go-ahead, on which the console starts the run
// job with both plans, or the message the console shows instead.
struct RunVerdict {
    std::optional<std::string> refusal;
    bool goAhead() const { return !refusal; }
};

// RUN: validates the selected channels, computes their plans and durations and
// shows them. Reads and writes the controls through the console.
RunVerdict planRun(DosingState& state, JobFlags& flags, RecordExchange& console);
