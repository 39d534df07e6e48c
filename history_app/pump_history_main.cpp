// pump-history: lists, shows, checks and exports the run history that the
// console and pump-run write.

#include <csignal>
#include <cstdio>
#include <iostream>

#include <malloc.h>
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

constexpr int DAMAGED_EXIT_STATUS = 1;
constexpr int USAGE_EXIT_STATUS = 2;
// Bad lines named on standard error by the listings; verify names them all.
constexpr std::size_t BAD_LINES_SHOWN = 5;

void reportSkipped(const std::string& path, const std::vector<BadLine>& bad)
{
    for (std::size_t i = 0; i < bad.size() && i < BAD_LINES_SHOWN; ++i)
        std::cerr << "pump-history: " << path << ": skipped " << bad[i].text() << '\n';
    if (bad.size() > BAD_LINES_SHOWN)
        std::cerr << "pump-history: " << path << ": " << bad.size() - BAD_LINES_SHOWN
                  << " more bad lines skipped (pump-history verify names them all)\n";
}

int list(HistoryReader& reader, const HistoryOptions& options)
{
    const auto jobs = jobsBetween(reader.jobs(), options.sinceMs, options.untilMs);
    if (options.json) {
        writeJobsJson(stdout, jobs);
    } else {
        const std::string text = jobTable(jobs);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}

int show(HistoryReader& reader, const HistoryOptions& options)
{
    const JobSummary* job = reader.findJob(options.job);
    if (job == nullptr) {
        std::cerr << "pump-history: no job " << options.job << " (or more than one begins so)\n";
        return DAMAGED_EXIT_STATUS;
    }
    std::cout << jobTimeline(*job);
    return 0;
}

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
    // A large history is read by a thread per processor, each into a heap of
    // its own: grown 64 MB at a time rather than a little at a time, the other
    // threads' heaps keep up with the first's (a tenth of a second on 100,000
    // jobs). Memory is only taken as it is used.
    mallopt(M_TOP_PAD, 64 << 20);
    // The append helper that the history writer starts (see append_helper.h).
    if (argc == 3 && std::string(argv[1]) == "--append-to") {
        std::signal(SIGPIPE, SIG_IGN);
        serveAppends(STDIN_FILENO, STDOUT_FILENO, argv[2]);
        return 0;
    }
#ifdef PUMP_HISTORY_WINDOW
    // Without a command, on a desktop, the run history window opens.
    if (const auto path = windowHistoryPath(std::vector<std::string>(argv + 1, argv + argc)); path && desktopAvailable())
        return runHistoryWindow(argc, argv, *path, jobsCsv);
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
    std::signal(SIGPIPE, SIG_IGN);
    const std::string path = options.file.value_or(defaultHistoryPath());
    // Left to the end of the process (held by a static, so it is not a leak):
    // freeing a large history one job at a time costs more than reading it.
    // Only a timeline needs the events of jobs that ended.
    static HistoryReader* const kept = new HistoryReader(
        options.command == HistoryOptions::Command::Show ? JobDetail::Timeline : JobDetail::Summary);
    HistoryReader& reader = *kept;
    if (const auto error = reader.readFile(path)) {
        std::cerr << "pump-history: cannot read " << path << ": " << *error << '\n';
        return USAGE_EXIT_STATUS;
    }
    reader.finish();
    if (options.command == HistoryOptions::Command::Verify)
        return verify(reader, path);
    reportSkipped(path, reader.badLines());
    switch (options.command) {
    case HistoryOptions::Command::List: return list(reader, options);
    case HistoryOptions::Command::Show: return show(reader, options);
    case HistoryOptions::Command::ExportCsv: {
        const std::string text = jobsCsv(reader.jobs());
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    default: return USAGE_EXIT_STATUS;
    }
}
