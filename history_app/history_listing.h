#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "history_reader.h"

// The jobs that started in [sinceMs, untilMs), newest first.
std::vector<const JobSummary*> jobsBetween(const std::deque<JobSummary>& jobs, std::optional<std::int64_t> sinceMs,
                                           std::optional<std::int64_t> untilMs);

// A channel's volume with its unit: "333.414 ul", "1.66707 ml", ">=12.5 ul" for
// a lower bound, "-" for a channel that did not run.
std::string volumeText(const std::optional<DispensedDose>& dose);

// The table `list` prints: a header, then one line for each job.
std::string jobTable(const std::vector<const JobSummary*>& jobs);
// Appends one JSON object for the job, on one line without its line end.
void appendJobJson(std::string& out, const JobSummary& job);
// Prints what `list --json` shows: a line as appendJobJson writes it for each job.
void writeJobsJson(std::FILE* out, const std::vector<const JobSummary*>& jobs);
// The job's start, each line with its local time, and its end.
std::string jobTimeline(const JobSummary& job);
// A header row, then one row for each job and channel it ran, oldest first.
std::string jobsCsv(const std::deque<JobSummary>& jobs);

// "2026-12-13 08:20:40" in local time, with ".123" when asked.
std::string localTime(std::int64_t ms, bool withMilliseconds = false);
