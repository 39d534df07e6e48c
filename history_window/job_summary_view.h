#pragma once

#include <QString>

#include <cstdint>

#include "channel.h"
#include "job_view.h"

struct JobSummary;

// A job without its end line runs while it still can: up to its longest
// planned motion (or, for a homing, two minutes after its last line) and a
// grace for the pump's last answers. After that it was interrupted.
JobState jobState(const JobSummary& job, std::int64_t nowMs);

// The outcome as the history has it, "running" or "interrupted".
QString outcomeText(const JobSummary& job, JobState state);

// A channel's volume with its unit, "at least" before a lower bound, "running"
// while the job runs, empty for a channel the job did not move.
QString channelVolumeText(const JobSummary& job, Channel channel, JobState state);

// The job as it stands at nowMs: a running channel's volume so far comes from
// the same dose formula as the recorded ones.
JobView jobView(const JobSummary& job, std::int64_t nowMs);
