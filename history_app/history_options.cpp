/*
 * Reads pump-history's command line into HistoryOptions, or returns the error text that main
 * prints above the usage. Options may come before, between or after the command words.
 * parseHistoryOptions collects the words and checks the command against the options only at the
 * end. parseLocalTime turns the times for --since and --until, as local wall-clock times, into
 * milliseconds since the epoch.
 */
#include "history_options.h"

#include <cstdio>
#include <ctime>

std::optional<std::int64_t> parseLocalTime(const std::string& text, bool endOfRange)
{
    std::tm parts{};
    int consumed = 0;
    bool dateOnly = false;
    // %n records how many characters the date took, to tell a date alone from one followed by a
    // time.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &consumed) != 3)
        return std::nullopt;
    // A date alone leaves hour, minute and second at 0 from the zeroed tm: local midnight.
    if (std::size_t(consumed) == text.size()) {
        dateOnly = true;
    } else {
        int more = 0;
        const char separator = text[std::size_t(consumed)];
        // A T or a space may separate the time: 2026-12-13T08:20 and "2026-12-13 08:20" both
        // parse.
        if (separator != 'T' && separator != ' ')
            return std::nullopt;
        const char* rest = text.c_str() + consumed + 1;
        if (std::sscanf(rest, "%2d:%2d%n", &parts.tm_hour, &parts.tm_min, &more) != 2)
            return std::nullopt;
        // Seconds are optional; any text left after the time fails the whole value.
        if (rest[more] == ':') {
            int seconds = 0;
            if (std::sscanf(rest + more, ":%2d%n", &parts.tm_sec, &seconds) != 1)
                return std::nullopt;
            more += seconds;
        }
        if (rest[more] != '\0')
            return std::nullopt;
    }
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23
        || parts.tm_min > 59 || parts.tm_sec > 59)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // A date alone ends at the next midnight; mktime carries 2026-12-31 plus a day over to
    // 2027-01-01, so the half-open range keeps every job of the 31st.
    if (dateOnly && endOfRange)
        parts.tm_mday += 1;
    // -1 lets mktime decide whether daylight saving time applied at that local time.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == -1)
        return std::nullopt;
    return std::int64_t(seconds) * 1000;
}

std::variant<HistoryOptions, std::string> parseHistoryOptions(const std::vector<std::string>& args)
{
    HistoryOptions o;
    std::vector<std::string> words;
    bool csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and advances i past it so it is not read
        // again as a word; returns null when the option is last.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // Anything not starting with '-', an empty argument included, is a command word.
        if (arg.empty() || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--csv") {
            csv = true;
        } else if (arg == "--since" || arg == "--until") {
            const std::string* time = value();
            const bool until = arg == "--until";
            const auto ms = time ? parseLocalTime(*time, until) : std::nullopt;
            if (!ms)
                return "bad value for " + arg + ": " + (time ? *time : "(none)") + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])";
            (until ? o.untilMs : o.sinceMs) = ms;
        } else if (arg == "--file") {
            const std::string* path = value();
            if (path == nullptr || path->empty())
                return "--file needs a file name";
            o.file = *path;
        } else {
            return "unknown option: " + arg;
        }
    }
    // Help and version need no command and skip every check below.
    if (o.help || o.version)
        return o;
    if (words.empty())
        return "no command given";
    const std::string& command = words.front();
    // show takes its job id as a second word; every other command takes none.
    const std::size_t operands = command == "show" ? 2 : 1;
    if (words.size() != operands)
        return command == "show" ? "show needs one job id" : "too many words: " + words.back();
    if (command == "list") {
        o.command = HistoryOptions::Command::List;
    } else if (command == "show") {
        o.command = HistoryOptions::Command::Show;
        o.job = words[1];
    } else if (command == "verify") {
        o.command = HistoryOptions::Command::Verify;
    } else if (command == "export") {
        // --csv only sets a flag; here export requires it, and below it is refused for any other
        // command.
        if (!csv)
            return "export needs --csv";
        o.command = HistoryOptions::Command::ExportCsv;
    } else {
        return "unknown command: " + command;
    }
    const bool listing = o.command == HistoryOptions::Command::List;
    // Once the command is known, list's options are refused for the others.
    if (!listing && (o.json || o.sinceMs || o.untilMs))
        return "--json, --since and --until go with list";
    if (csv && command != "export")
        return "--csv goes with export";
    return o;
}

std::string historyUsage()
{
    // The text main prints for --help and after a bad command line; the exit statuses it lists are
    // those main returns.
    return R"(Usage: pump-history [--file FILE] list [--since TIME] [--until TIME] [--json]
       pump-history [--file FILE] show JOB
       pump-history [--file FILE] verify
       pump-history [--file FILE] export --csv

Reads the run history that pump-console and pump-run write: every run,
homing and sequence with its start, its status changes and messages, and what
each channel dispensed.

  list           the jobs, newest first: start time, source, user, kind, program
                 file, outcome and the volume of channel A and B ("at least"
                 marks a lower bound: the pump moved at least that much); a
                 sequence's dose steps right below it
  --since TIME   only jobs that started at or after TIME (local time:
                 YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])
  --until TIME   only jobs that started before TIME (a date alone: up to the
                 end of that day)
  --json         one JSON object a line for each job instead of the table
  show JOB       one job's lines as a timeline (JOB: its id or the start of it)
  verify         check every line and the chain of hashes; exit status 1 and
                 the first bad line when a line was edited, removed or moved
  export --csv   one CSV row for each job and channel, oldest first
  --file FILE    read FILE instead of the user's history
  --help         show this text
  --version      show the version

Exit status: 0 done, 1 a damaged history (verify) or no such job (show), 2 a
bad command line or a history that cannot be read.
)";
}
