#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What pump-history was asked to do.
struct HistoryOptions {
    enum class Command { None, List, Show, Verify, ExportCsv };
    Command command = Command::None;
    std::optional<std::int64_t> sinceMs;  // jobs that started at or after this
    std::optional<std::int64_t> untilMs;  // jobs that started before this
    bool json = false;
    std::string job;
    std::optional<std::string> file;  // the history file instead of the user's own
    bool help = false;
    bool version = false;
};

// The options, or what is wrong with them.
std::variant<HistoryOptions, std::string> parseHistoryOptions(const std::vector<std::string>& args);

// A local date "2026-12-13" or date and time "2026-12-13T08:30" or
// "2026-12-13 08:30:15", as milliseconds since 1970; a date alone ends at the
// next midnight when it is the end of a range.
std::optional<std::int64_t> parseLocalTime(const std::string& text, bool endOfRange);

std::string historyUsage();
