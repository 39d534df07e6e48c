#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "history_reader.h"

// The jobs that started in [sinceMs, untilMs), newest first.
std::vector<const JobSummary*> jobsBetween(const std::deque<JobSummary>& jobs, std::optional<std::int64_t> sinceMs,
                                           std::optional<std::int64_t> untilMs);

// Prints the table `list` shows: a header, then one line for each job.
void writeJobTable(std::FILE* out, const std::vector<const JobSummary*>& jobs, std::int64_t nowMs);
// Prints what `list --json` shows: one JSON object a line for each job.
void writeJobsJson(std::FILE* out, const std::vector<const JobSummary*>& jobs, std::int64_t nowMs);
// The job's start, each line with its local time, and its end.
std::string jobTimeline(const JobSummary& job, std::int64_t nowMs);
// Prints a header row, then one row for each job and channel it ran, oldest
// first.
void writeJobsCsv(std::FILE* out, const std::deque<JobSummary>& jobs, std::int64_t nowMs);
// The same as one text.
std::string jobsCsv(const std::deque<JobSummary>& jobs, std::int64_t nowMs);

// "2026-12-13 08:20:40" in local time, with ".123" when asked.
std::string localTime(std::int64_t ms, bool withMilliseconds = false);
