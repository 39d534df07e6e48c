#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "channel.h"
#include "pump_channel_settings.h"

struct DosingState;
struct JobFlags;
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

// The unprescaled step timer value of a record: d x d x 8143 / f, scaled to the
// flow unit, x 6 x 1.03.
double stepValue(const PumpChannelSettings& settings);
double stepValue(double diameter, double flowRate, std::string_view flowUnit);

// Picks the smallest prescaler whose rounded count fits the pump's 16-bit
// timer; 1024 when none of 1, 8, 64 and 256 does, whatever the count then is.
StepTimerSetting prescaleStepValue(double stepValue);

// Whether the pump can carry the setting: a count from 1 to 65535. A negative
// or non-finite step value never gives one.
bool fitsStepTimer(const StepTimerSetting& setting);

// The outcome of RUN: either the go-ahead, on which the console starts the run
// job with both plans, or the message the console shows instead.
struct RunVerdict {
    std::optional<std::string> refusal;
    bool goAhead() const { return !refusal; }
};

// RUN's checks before anything is computed, on the records as the controls hold
// them: "Please Select a Syringe Pump" when no channel is selected, then for
// each selected channel, A before B, a value that reads as 0, a number not as
// typed, a flow rate the step timer cannot carry. None when they pass.
std::optional<std::string> parameterRefusal(const std::array<PumpChannelSettings, 2>& records);

// RUN's plan of one selected channel that passed the parameter checks: the
// step timer setting and the duration, with the refusal of a duration outside
// 1 second to 18 hours. The timer setting and the seconds are there also when
// the duration is refused; the seconds are missing when there is no duration.
struct ChannelPlanning {
    RunPlan plan;
    std::optional<std::uint32_t> seconds;
    std::optional<std::string> refusal;
};

ChannelPlanning planChannel(Channel channel, const PumpChannelSettings& settings);

// What RUN would say or plan for two records, without a console: the refusal,
// or the plan of each selected channel.
struct RecordsPlan {
    std::optional<std::string> refusal;
    std::array<std::optional<RunPlan>, 2> plans;
};

RecordsPlan planRecords(const std::array<PumpChannelSettings, 2>& records);

// RUN: refuses while a job is active (keeping a stop the job has yet to act
// on), else clears the stop request, validates the selected channels, computes
// their plans and durations and shows them. Reads and writes the controls
// through the console.
RunVerdict planRun(DosingState& state, JobFlags& flags, RecordExchange& console);
