// pump-run: runs a program file on the pump from the command line, as LOAD and
// RUN do in the console, and reports the run as timed lines and, on request, as
// a JSON record.

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <future>
#include <iostream>
#include <sstream>

#include <poll.h>
#include <unistd.h>

#include "dosing_state.h"
#include "dry_run.h"
#include "exit_status.h"
#include "headless_program_console.h"
#include "headless_record_exchange.h"
#include "history_writer.h"
#include "job_flags.h"
#include "job_history_console.h"
#include "job_runner.h"
#include "line_console.h"
#include "program_file_commands.h"
#include "qt_program_file_store.h"
#include "record_file.h"
#include "run_options.h"
#include "run_record.h"
#include "serial_link.h"
#include "serial_pump_port.h"
#include "settings_file.h"
#include "sha256_hex.h"
#include "stop_signals.h"

namespace {

// How often the live line is redrawn while the job runs.
constexpr int LIVE_LINE_PERIOD_MS = 200;

int refuse(const std::string& text)
{
    std::cerr << text << '\n';
    return REFUSED_EXIT_STATUS;
}

// The records as LOAD leaves them, and the SHA-256 of the file's bytes as read
// just before.
struct LoadedProgram {
    DosingState state;
    std::optional<std::string> sha256;
};

// The records as LOAD leaves them, with the channels the command line names;
// the message LOAD showed when it could not read the file.
std::variant<DosingState, std::string> loadProgram(const RunOptions& options)
{
    DosingState state;
    JobFlags idle;
    HeadlessProgramConsole console(state, options.programPath);
    QtProgramFileStore store;
    ProgramFileCommands(state, idle, console, store).load();
    if (console.error())
        return *console.error();
    if (options.channels)
        for (Channel channel : {Channel::A, Channel::B})
            state.record(channel).selected = (*options.channels)[channelIndex(channel)];
    return state;
}

// How the job ended, and when: taken on the link thread the moment the job returns.
struct RunEnd {
    RunMoment at;
    JobResult result;
};

// Runs the job and waits for its end; Ctrl-C and SIGTERM press STOP meanwhile,
// through the runner as the console's STOP button does, so a waiting job wakes.
RunEnd runJob(JobRunner& runner, LineConsole& console, const std::array<RunPlan, 2>& plans, StopSignals& stopSignals)
{
    std::promise<RunEnd> ended;
    auto end = ended.get_future();
    runner.startRunJob(plans, [&ended](const JobResult& result) { ended.set_value({RunMoment::now(), result}); });
    for (;;) {
        pollfd signal{stopSignals.fd(), POLLIN, 0};
        ::poll(&signal, 1, LIVE_LINE_PERIOD_MS);
        if (stopSignals.take())
            runner.stop();
        if (end.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return end.get();
        console.refreshLiveLine();
    }
}

// Opens the port; on failure says so and why on standard error, as the
// console's message box does.
bool openPort(SerialLink& link, const RunOptions& options, std::string& devicePath)
{
    const std::string portName = options.portName ? *options.portName : SettingsFile::readPortName(SettingsFile::path());
    devicePath = devicePathForPortName(portName);
    const PortOpenResult result = link.open(portName);
    if (result)
        return true;
    std::cerr << "COM port open failed!\n";
    for (const std::string& line : result.explanation())
        std::cerr << line << '\n';
    return false;
}

// The run history's writer, unless the command line turns it off. A history
// that cannot be written is said once on standard error; the run goes on.
std::unique_ptr<HistoryWriter> openHistory(const RunOptions& options)
{
    if (!options.history)
        return nullptr;
    return std::make_unique<HistoryWriter>(defaultHistoryPath(), [](const HistoryWriteError& error) {
        std::cerr << "pump-run: " << error.text() << '\n';
    });
}

// The history's start line of this run: who, where, which file as loaded and
// which values.
JobStart describeRun(const RunRecord& record, const LoadedProgram& program, const RunOptions& options)
{
    JobStart start = jobStartHere("pump-run", PUMP_VERSION);
    start.port = record.portName;
    start.programPath = record.programPath;
    start.programSha256 = program.sha256;
    start.changedSinceLoad = options.channels.has_value();
    start.values = record.records;
    return start;
}

// Runs the planned program on the pump, prints what happened and appends the
// record and the history; the exit status.
int runProgram(const RunOptions& options, const LoadedProgram& program, JobFlags& flags, RecordFile& recordFile)
{
    const DosingState& state = program.state;
    const std::unique_ptr<HistoryWriter> history = openHistory(options);  // outlives the link's jobs
    RunRecord record;
    SerialLink link;
    if (!openPort(link, options, record.portName))
        return exitStatus(JobOutcome::NotConnected);
    std::error_code ignored;
    record.programPath = std::filesystem::absolute(options.programPath, ignored).string();
    record.records = state.records;
    record.plans = state.plans;

    // From here to the end a stop signal presses STOP, or does nothing once the
    // job has ended, so that the record is always written.
    StopSignals stopSignals;
    LineConsole lines(state.records, state.plans, stdout, ::isatty(STDOUT_FILENO) == 1);
    std::optional<JobHistoryConsole> historyConsole;
    if (history)
        historyConsole.emplace(lines, *history, [&] { return describeRun(record, program, options); });
    JobConsole& console = historyConsole ? static_cast<JobConsole&>(*historyConsole) : lines;
    JobRunner runner(flags, console, link);
    if (historyConsole)
        runner.setJobLog(&*historyConsole);
    record.start = RunMoment::now();
    const RunEnd end = runJob(runner, lines, state.plans, stopSignals);
    lines.endLiveLine();

    const RunTimeline timeline = lines.timeline();
    record.end = end.at;
    record.timeline = &timeline;
    record.outcome = end.result.outcome;
    record.moved = end.result.moved;
    std::istringstream summary(dispensedSummary(record));
    for (std::string line; std::getline(summary, line);)
        std::printf("%s  %s\n", timeOfDay(record.end.wall).c_str(), line.c_str());
    std::fflush(stdout);
    if (recordFile.isOpen()) {
        if (const std::string failure = recordFile.append(runRecordLine(record)); !failure.empty())
            std::cerr << "pump-run: could not write the record to " << *options.recordPath << ": " << failure << '\n';
    }
    return exitStatus(record.outcome);
}

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = parseRunOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "pump-run: " << *error << "\n\n" << runUsage();
        return REFUSED_EXIT_STATUS;
    }
    const RunOptions& options = std::get<RunOptions>(parsed);
    if (options.help) {
        std::cout << runUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "pump-run " PUMP_VERSION "\n";
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    std::optional<std::string> sha256 = fileSha256(options.programPath);
    auto loaded = loadProgram(options);
    if (const auto* error = std::get_if<std::string>(&loaded))
        return refuse(*error);
    LoadedProgram program{std::move(std::get<DosingState>(loaded)), std::move(sha256)};
    DosingState& state = program.state;
    JobFlags flags;
    HeadlessRecordExchange exchange;
    if (const RunVerdict verdict = planRun(state, flags, exchange); !verdict.goAhead())
        return refuse(*verdict.refusal);
    if (options.dryRun) {
        std::cout << dryRunText(state);
        return 0;
    }
    // Opened before the run, so that a record that cannot be kept refuses the
    // run instead of being lost after it.
    RecordFile recordFile;
    if (options.recordPath) {
        if (const std::string failure = recordFile.open(*options.recordPath); !failure.empty())
            return refuse("Could not open the record file\n" + *options.recordPath + "\n" + failure);
    }
    return runProgram(options, program, flags, recordFile);
}
