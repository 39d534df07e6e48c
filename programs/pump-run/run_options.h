#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The command line of pump-run.
struct RunOptions {
    std::optional<std::string> portName;          // --port; else the console's settings file
    std::optional<std::array<int, 2>> channels;   // --channels: `selected` of A and B, over the file's
    bool dryRun = false;
    std::optional<std::string> recordPath;        // --record: JSON Lines file to append to
    bool history = true;                          // --no-history: the run history is not written
    std::string programPath;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name; gives the options or an error text.
std::variant<RunOptions, std::string> parseRunOptions(const std::vector<std::string>& args);

std::string runUsage();
