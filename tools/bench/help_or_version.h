#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

// A benchmark program asked for --help or --version (anywhere on its command
// line) prints its usage or its version on standard output and does nothing
// else: the exit status 0. Nothing for any other command line.
inline std::optional<int> answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("%s %s\n", program, PUMP_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}
