// pump-run: runs a program file on the pump from the command line, as LOAD and
// RUN do in the console, and reports the run as timed lines and, on request, as
// a JSON record.

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "dispensed_volume.h"
#include "dosing_state.h"
#include "dry_run.h"
#include "headless_program_console.h"
#include "headless_record_exchange.h"
#include "job_flags.h"
#include "job_runner.h"
#include "line_console.h"
#include "program_file_commands.h"
#include "qt_program_file_store.h"
#include "run_options.h"
#include "run_outcome.h"
#include "run_record.h"
#include "serial_link.h"
#include "settings_file.h"
#include "stop_signals.h"

namespace {

int refuse(const std::string& text)
{
    std::cerr << text << '\n';
    return REFUSED_EXIT_STATUS;
}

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

// Runs the job and waits for its end; Ctrl-C and SIGTERM press STOP meanwhile.
void runJob(JobRunner& runner, SerialLink& link, JobFlags& flags, LineConsole& console,
            const std::array<RunPlan, 2>& plans, StopSignals& stopSignals)
{
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0)
        return;
    runner.startRunJob(plans);
    link.post([end = done[1]](PumpPort&) { ::close(end); });
    for (;;) {
        pollfd fds[2] = {{stopSignals.fd(), POLLIN, 0}, {done[0], POLLIN, 0}};
        ::poll(fds, 2, 250);
        if (stopSignals.take())
            stopCommand(flags);
        if (fds[1].revents != 0)
            break;
        console.refreshLiveLine();
    }
    ::close(done[0]);
}

void printDispensed(const RunRecord& record)
{
    for (Channel channel : {Channel::A, Channel::B}) {
        const PumpChannelSettings& settings = record.records[channelIndex(channel)];
        if (settings.selected != 1)
            continue;
        const auto span = record.timeline->moving(channel);
        const std::uint32_t seconds = span ? wholeSeconds(span->to.steady - span->from.steady) : 0;
        const auto volume = dispensedMicrolitres(settings, seconds);
        std::printf("%s  %s: dispensed %s%.6g ul (%u s moving)\n", timeOfDay(record.end.wall).c_str(),
                    channel == Channel::A ? "A" : "B", span && span->lowerBound ? "at least " : "",
                    volume ? *volume : 0.0, unsigned(seconds));
    }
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
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    auto loaded = loadProgram(options);
    if (const auto* error = std::get_if<std::string>(&loaded))
        return refuse(*error);
    auto* state = &std::get<DosingState>(loaded);
    JobFlags flags;
    HeadlessRecordExchange exchange;
    if (const RunVerdict verdict = planRun(*state, flags, exchange); !verdict.goAhead())
        return refuse(*verdict.refusal);
    if (options.dryRun) {
        std::cout << dryRunText(*state);
        return 0;
    }

    std::ofstream recordFile;
    if (options.recordPath) {
        recordFile.open(*options.recordPath, std::ios::app);
        if (!recordFile)
            return refuse("Could not open the record file\n" + *options.recordPath);
    }
    const std::string portName = options.portName ? *options.portName : SettingsFile::readPortName(SettingsFile::path());
    SerialLink link;
    std::string failure;
    if (!link.open(portName, &failure)) {
        std::cerr << "COM port open failed!\n" << devicePathForPortName(portName) << ": " << failure << '\n';
        return exitStatus(RunOutcome::NotConnected);
    }

    StopSignals stopSignals;
    LineConsole console(state->records, state->plans, stdout, ::isatty(STDOUT_FILENO) == 1);
    JobRunner runner(flags, console, link);
    RunRecord record;
    std::error_code ignored;
    record.programPath = std::filesystem::absolute(options.programPath, ignored).string();
    record.portName = devicePathForPortName(portName);
    record.records = state->records;
    record.plans = state->plans;
    record.start = RunMoment::now();
    runJob(runner, link, flags, console, state->plans, stopSignals);
    record.end = RunMoment::now();
    console.endLiveLine();

    const RunTimeline timeline = console.timeline();
    record.timeline = &timeline;
    record.outcome = outcomeOf(timeline.messages());
    printDispensed(record);
    std::fflush(stdout);
    if (recordFile.is_open()) {
        recordFile << runRecordLine(record) << '\n' << std::flush;
        if (!recordFile)
            std::cerr << "pump-run: could not write the record to " << *options.recordPath << '\n';
    }
    return exitStatus(record.outcome);
}
