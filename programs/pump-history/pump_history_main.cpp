// pump-history: lists, shows, checks and exports the run history that the
// console and pump-run write.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include "append_helper.h"
#include "history_file.h"
#include "history_listing.h"
#include "history_options.h"
#include "history_reader.h"

#ifdef PUMP_HISTORY_WINDOW
#include "run_history_window.h"
#endif

namespace {

// Status 1 also answers a show that finds no job; status 2 also answers a history file that cannot
// be found or read.
constexpr int DAMAGED_EXIT_STATUS = 1;
constexpr int USAGE_EXIT_STATUS = 2;
// Bad lines named on standard error by the listings; verify names them all.
constexpr std::size_t BAD_LINES_SHOWN = 5;

// Names the first BAD_LINES_SHOWN bad lines and counts the rest: 8 bad lines give 5 named lines
// and "3 more bad lines skipped".
void reportSkipped(const std::string& path, const std::vector<BadLine>& bad)
{
    for (std::size_t i = 0; i < bad.size() && i < BAD_LINES_SHOWN; ++i)
        std::cerr << "pump-history: " << path << ": skipped " << bad[i].text() << '\n';
    if (bad.size() > BAD_LINES_SHOWN)
        std::cerr << "pump-history: " << path << ": " << bad.size() - BAD_LINES_SHOWN
                  << " more bad lines skipped (pump-history verify names them all)\n";
}

// Wall-clock milliseconds since 1970, taken once for each listing and handed to its wording.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int list(HistoryReader& reader, const HistoryOptions& options)
{
    const auto jobs = jobsBetween(reader.jobs(), options.sinceMs, options.untilMs);
    if (options.json)
        writeJobsJson(stdout, jobs, nowMs());
    else
        writeJobTable(stdout, jobs, nowMs());
    return 0;
}

int show(HistoryReader& reader, const HistoryOptions& options)
{
    // findJob gives null both when no job matches and, as the message says, when the prefix
    // matches more than one job.
    const JobSummary* job = reader.findJob(options.job);
    if (job == nullptr) {
        std::cerr << "pump-history: no job " << options.job << " (or more than one begins so)\n";
        return DAMAGED_EXIT_STATUS;
    }
    std::cout << jobTimeline(*job, nowMs());
    return 0;
}

// Every bad line goes to standard output. The first damage goes to standard error with status 1;
// only a history without damage gets the line and job counts.
int verify(HistoryReader& reader, const std::string& path)
{
    for (const BadLine& line : reader.badLines())
        std::cout << path << ": " << line.text() << '\n';
    if (const auto damage = reader.firstDamage()) {
        std::cerr << "pump-history: " << path << ": damaged from " << damage->text() << '\n';
        return DAMAGED_EXIT_STATUS;
    }
    std::cout << path << ": " << reader.lineCount() << " lines, " << reader.jobs().size()
              << " jobs: every line and the chain check out\n";
    return 0;
}

#ifdef PUMP_HISTORY_WINDOW
// No command, only perhaps --file FILE: the history that the window shows.
std::optional<std::string> windowHistoryPath(const std::vector<std::string>& args)
{
    // Exactly no arguments, or exactly --file FILE, opens the window; anything else goes to the
    // command-line parse.
    if (args.empty())
        return defaultHistoryPath();
    if (args.size() == 2 && args[0] == "--file")
        return args[1];
    return std::nullopt;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // The append helper that the history writer starts (see append_helper.h).
    if (argc == 3 && std::string(argv[1]) == "--append-to") {
        std::signal(SIGPIPE, SIG_IGN);
        serveAppends(STDIN_FILENO, STDOUT_FILENO, argv[2]);
        return 0;
    }
#ifdef PUMP_HISTORY_WINDOW
    // Without a command, on a desktop, the run history window opens.
    if (const auto path = windowHistoryPath(std::vector<std::string>(argv + 1, argv + argc)); path && desktopAvailable())
        return runHistoryWindow(argc, argv, *path, [](const std::deque<JobSummary>& jobs) { return jobsCsv(jobs, nowMs()); });
#endif
    const auto parsed = parseHistoryOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "pump-history: " << *error << "\n\n" << historyUsage();
        return USAGE_EXIT_STATUS;
    }
    const HistoryOptions& options = std::get<HistoryOptions>(parsed);
    if (options.help) {
        std::cout << historyUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "pump-history " PUMP_VERSION "\n";
        return 0;
    }
    // A listing piped into a reader that quits early then gets write errors instead of being
    // killed by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string path = options.file.value_or(defaultHistoryPath());
    // A history that is not there is no good history of nothing.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // The reason comes from errno, for example "No such file or directory".
        std::cerr << "pump-history: " << path << ": " << std::strerror(errno) << '\n';
        return USAGE_EXIT_STATUS;
    }
    // Only a timeline needs the events of jobs that ended.
    HistoryReader reader(options.command == HistoryOptions::Command::Show ? JobDetail::Timeline : JobDetail::Summary);
    if (const auto error = reader.readFile(path)) {
        std::cerr << "pump-history: cannot read " << path << ": " << *error << '\n';
        return USAGE_EXIT_STATUS;
    }
    // Called once the whole file is read, before jobs, badLines or firstDamage is asked for here.
    reader.finish();
    // Verify returns before reportSkipped, so its bad lines are not named twice.
    if (options.command == HistoryOptions::Command::Verify)
        return verify(reader, path);
    reportSkipped(path, reader.badLines());
    switch (options.command) {
    case HistoryOptions::Command::List: return list(reader, options);
    case HistoryOptions::Command::Show: return show(reader, options);
    case HistoryOptions::Command::ExportCsv: {
        writeJobsCsv(stdout, reader.jobs(), nowMs());
        return 0;
    }
    // Command::None, a run with no command, ends with the usage status.
    default: return USAGE_EXIT_STATUS;
    }
}
