#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct JobSummary;

// Whether a desktop session is there to show a window on: DISPLAY or
// WAYLAND_DISPLAY is set.
bool desktopAvailable();

// The whole history as CSV text, as `pump-history export --csv` writes it.
using HistoryCsv = std::function<std::string(const std::deque<JobSummary>& jobs)>;

// Opens the "Run history" window on the history file and runs it until it is
// closed; the exit status.
int runHistoryWindow(int argc, char** argv, const std::string& historyPath, HistoryCsv csv);
