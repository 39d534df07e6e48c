/*
 * Parses pump-run's arguments into RunOptions or a one-line error text. Options and the program
 * path may come in any order. The first bad option or missing value ends parsing with its error.
 * The number of program paths is checked only after all arguments are read.
 */
#include "run_options.h"

namespace {

// "A", "B", "A,B" or "B,A", in either case; nothing for anything else.
std::optional<std::array<int, 2>> parseChannels(const std::string& text)
{
    // Each flag is 0 or 1, for A and B in that order. Tracing "b,A": "b" sets index 1, the comma
    // moves start past it, and "A" sets index 0, giving {1, 1}.
    std::array<int, 2> selected{0, 0};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty name, as in "" or "A,", is refused here.
        if (name != "A" && name != "a" && name != "B" && name != "b")
            return std::nullopt;
        int& flag = selected[name == "A" || name == "a" ? 0 : 1];
        // A channel named twice, as in "A,a", is refused.
        if (flag != 0)
            return std::nullopt;
        flag = 1;
        if (comma == std::string::npos)
            return selected;
        start = comma + 1;
    }
}

} // namespace

std::variant<RunOptions, std::string> parseRunOptions(const std::vector<std::string>& args)
{
    RunOptions o;
    std::vector<std::string> programs;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as this option's value and moves i past it; gives nothing when
        // the option is last.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // A lone "-", an empty argument and everything after "--" count as program paths.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            programs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--dry-run") {
            o.dryRun = true;
        } else if (arg == "--no-history") {
            o.history = false;
        } else if (arg == "--port") {
            const std::string* name = value();
            if (name == nullptr || name->empty())
                return "--port needs a port name";
            // A later --port replaces an earlier one; the same holds for --channels and --record.
            o.portName = *name;
        } else if (arg == "--channels") {
            const std::string* list = value();
            if (list == nullptr)
                return "--channels needs A, B or A,B";
            // An empty list reaches parseChannels and is refused there.
            o.channels = parseChannels(*list);
            if (!o.channels)
                return "bad value for --channels: " + *list + " (A, B or A,B)";
        } else if (arg == "--record") {
            const std::string* path = value();
            if (path == nullptr || path->empty())
                return "--record needs a file name";
            o.recordPath = *path;
        } else {
            return "unknown option: " + arg;
        }
    }
    // Two paths are refused even alongside --help or --version.
    if (programs.size() > 1)
        return "only one program file can be run";
    if (programs.size() == 1)
        o.programPath = programs.front();
    else if (!o.help && !o.version)
        return "no program file given";
    return o;
}

std::string runUsage()
{
    // The exit statuses listed here are those exitStatus, sequenceExitStatus and
    // REFUSED_EXIT_STATUS give.
    return R"(Usage: pump-run [--port NAME] [--channels A,B] [--dry-run] [--record FILE]
                [--no-history] PROGRAM.txt
       pump-run --dry-run SEQUENCE.sequence.json

Runs a program file saved by pump-console on the pump, as RUN does in the
console, and prints each status change with its time. A file named *.json
or beginning with "{" is a sequence (see pump-sequence(5)); --dry-run prints
the steps it would take, with their plans, volumes and total time.

  --port NAME      the serial port, as the console's port dialog takes it
                   (COM1.., a name under /dev, or a device path); default:
                   the port in the console's settings file
  --channels LIST  run these channels (A, B or A,B) instead of those the
                   program file selects
  --dry-run        print each channel's plan and the bytes that would be
                   sent; open no port
  --record FILE    append a JSON record of the run to FILE (one line per run)
  --no-history     do not add the run to the run history that pump-console
                   and pump-run share (see pump-history)
  --help           show this text
  --version        show the version

Ctrl-C, SIGTERM and SIGHUP stop the run as STOP does. Exit status: 0 completed,
1 stopped or far limit, 2 refused (or a bad command line), 3 the pump did not
answer or the line failed, 4 the stop was not confirmed.
)";
}
