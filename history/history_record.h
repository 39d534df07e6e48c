#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "channel.h"
#include "dispensed_dose.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

// Where a dose step's job belongs: the job id of its sequence and the step's
// number as the sequence counts it, passes included ("4.1 (pass 2 of 3)").
struct SequencePlace {
    std::string sequence;
    std::string step;

    bool operator==(const SequencePlace&) const = default;
};

// The first line of a job: who ran what, where, with which values and plans.
// A sequence is a job too (kind "sequence"): its file is the program, and of
// the values each channel holds only the flow unit its totals are told in
// (that of the channel's last dose step), selected where a dose step uses it.
struct JobStart {
    std::string source;   // "console" or "pump-run"
    std::string kind;     // "run", "home" or "sequence"
    std::string version;  // of the program that ran the job
    std::string user;
    std::string host;
    std::string port;
    std::optional<std::string> programPath;    // the program file loaded, if any
    std::optional<std::string> programSha256;  // of that file's bytes as loaded
    bool changedSinceLoad = false;             // fields edited since that load or save
    std::array<PumpChannelSettings, 2> values; // the sixteen values, A first
    std::optional<std::array<RunPlan, 2>> plans;  // a run's plans; none for a homing
    std::optional<SequencePlace> inSequence{};    // a dose step's run: its sequence and step
    std::string sequenceName{};                   // a sequence's name
    std::int64_t sequenceSteps = 0;               // the steps a run of the sequence takes

    bool isSequence() const { return kind == "sequence"; }
    bool operator==(const JobStart&) const = default;
};

// A channel's status line changed to the text.
struct JobStatus {
    Channel channel = Channel::A;
    std::string text;
};

// The channel started moving: its countdown started just after the start
// command went out. Interrupted jobs count their lower bound from here.
struct JobMotion {
    Channel channel = Channel::A;
};

// The channel still moves: written now and then while it does, so that a job
// whose end never comes (a crash) has a lower bound close to what moved.
struct JobProgress {
    Channel channel = Channel::A;
};

// The job showed the message.
struct JobMessage {
    std::string text;
};

// What a sequence's step did. StillWaiting is written now and then while the
// sequence waits (a wait, the operator, a resume), so that a sequence whose
// end never comes shows as interrupted only once it has gone quiet.
enum class StepState : std::uint8_t { Running, Waiting, WaitingForOperator, Paused, Resumed, Done, StillWaiting };
// The words a line stores, in the order of StepState.
inline constexpr std::array<std::string_view, 7> STEP_STATE_WORDS{
    "running", "waiting", "waiting for the operator", "paused", "resumed", "done", "still waiting"};
std::optional<StepState> stepStateOf(std::string_view word);
inline std::string_view stepStateWord(StepState state)
{
    return STEP_STATE_WORDS[static_cast<std::size_t>(state)];
}

// A line of a sequence (the job) about one of its steps: its number, what it
// did, and for an operator step that waits, the text shown to the operator.
struct JobStep {
    std::string step;
    StepState state = StepState::Running;
    std::optional<std::string> text;
};

// The job's end: how it ended ("completed", "stopped", "far limit", ...) and,
// for each channel a run moved, what it dispensed; a sequence's end holds each
// channel's total over its steps.
struct JobEnd {
    std::string outcome;
    std::array<std::optional<DispensedDose>, 2> dispensed;
};

// One line of the history: the job it belongs to, when it happened, and what.
struct HistoryRecord {
    std::string job;
    std::chrono::system_clock::time_point time;
    std::variant<JobStart, JobStatus, JobMotion, JobProgress, JobMessage, JobEnd, JobStep> body;
};

// The record as a JSON object without its closing brace: the writer adds the
// chain's "prev" member and closes it once it knows the line before.
std::string recordText(const HistoryRecord& record);

// JSON on one line, UTF-8 as it is; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const nlohmann::ordered_json& json);
