#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "channel.h"
#include "dispensed_dose.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

// The first line of a job: who ran what, where, with which values and plans.
struct JobStart {
    std::string source;   // "console" or "pump-run"
    std::string kind;     // "run" or "home"
    std::string version;  // of the program that ran the job
    std::string user;
    std::string host;
    std::string port;
    std::optional<std::string> programPath;    // the program file loaded, if any
    std::optional<std::string> programSha256;  // of that file's bytes as loaded
    bool changedSinceLoad = false;             // fields edited since that load or save
    std::array<PumpChannelSettings, 2> values; // the sixteen values, A first
    std::optional<std::array<RunPlan, 2>> plans;  // a run's plans; none for a homing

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

// The job's end: how it ended ("completed", "stopped", "far limit", ...) and,
// for each channel a run moved, what it dispensed.
struct JobEnd {
    std::string outcome;
    std::array<std::optional<DispensedDose>, 2> dispensed;
};

// One line of the history: the job it belongs to, when it happened, and what.
struct HistoryRecord {
    std::string job;
    std::chrono::system_clock::time_point time;
    std::variant<JobStart, JobStatus, JobMotion, JobProgress, JobMessage, JobEnd> body;
};

// The record as a JSON object without its closing brace: the writer adds the
// chain's "prev" member and closes it once it knows the line before.
std::string recordText(const HistoryRecord& record);

// JSON on one line, UTF-8 as it is; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const nlohmann::ordered_json& json);
