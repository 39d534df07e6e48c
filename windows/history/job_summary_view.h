#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "channel.h"
#include "job_view.h"

struct JobSummary;

// Ended, or for a job without an end (or a damaged one) whether it runs as
// the job's words say.
JobState jobState(const JobSummary& job, std::int64_t nowMs);

// The job's outcome word, as every listing shows it.
QString outcomeText(const JobSummary& job, std::int64_t nowMs);

// A channel's volume words, as every listing shows them; empty for a channel
// the job did not move.
QString channelVolumeText(const JobSummary& job, Channel channel, std::int64_t nowMs);

// The job as it stands at nowMs: a running channel's volume so far comes from
// the same dose formula as the recorded ones. A sequence's lines are its
// steps' (oldest first).
JobView jobView(const JobSummary& job, std::int64_t nowMs, const std::vector<const JobSummary*>& steps = {});
