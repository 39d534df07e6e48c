#pragma once

#include <array>
#include <chrono>
#include <string>

#include "pump_channel_settings.h"
#include "exit_status.h"
#include "run_plan.h"
#include "run_motion.h"
#include "run_timeline.h"

// Everything the record of one run job holds.
struct RunRecord {
    std::string programPath;
    std::string portName;
    std::array<PumpChannelSettings, 2> records;  // as the run used them
    std::array<RunPlan, 2> plans;
    RunMoment start;
    RunMoment end;
    const RunTimeline* timeline = nullptr;
    JobOutcome outcome = JobOutcome::Ended;
    RunMotion moved;  // as the run job measured it
};

// The record as one line of JSON (no line end): the program file and its
// values, each selected channel's plan, start and end, every event with its
// time, the outcome and what each selected channel dispensed: how long it was
// moving, in milliseconds and in whole seconds, and the volume those
// milliseconds give at the rate the pump really steps at, in microlitres. Times are UTC, ISO 8601 with milliseconds.
std::string runRecordLine(const RunRecord& record);

// "2026-12-12T18:50:01.123Z"
std::string isoTime(std::chrono::system_clock::time_point time);

// One line for each selected channel: "A: dispensed 333.414 ul (2.000 s moving)",
// with "at least" before the volume when the pump may have gone on.
std::string dispensedSummary(const RunRecord& record);
