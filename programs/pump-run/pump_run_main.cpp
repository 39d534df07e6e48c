// pump-run: runs a program file on the pump from the command line, on the same
// session as the console: LOAD, the RUN checks and the job are the console's,
// and each run goes into the run history.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "dry_run.h"
#include "exit_status.h"
#include "history_recorder.h"
#include "history_writer.h"
#include "program_file_store.h"
#include "qt_program_file_store.h"
#include "qt_session_loop.h"
#include "record_file.h"
#include "run_lines.h"
#include "run_options.h"
#include "sequence_dry_run.h"
#include "sequence_file.h"
#include "serial_link.h"
#include "serial_pump_port.h"
#include "session.h"
#include "settings_file.h"
#include "stop_signals.h"

namespace {

int refuse(const std::string& text)
{
    std::cerr << text << '\n';
    return REFUSED_EXIT_STATUS;
}

// Opens the port; on failure says so and why on standard error, as the
// console's message box does.
bool openPort(SerialLink& link, const std::string& portName)
{
    const PortOpenResult result = link.open(portName);
    if (result)
        return true;
    std::cerr << "COM port open failed!\n";
    for (const std::string& line : result.explanation())
        std::cerr << line << '\n';
    return false;
}

// A run history file that cannot be written is said once on standard error;
// the run goes on.
std::unique_ptr<HistoryWriter> historyWriter(const std::string& path)
{
    return std::make_unique<HistoryWriter>(path, [path](const HistoryWriteError& error) {
        std::cerr << "pump-run: " << error.text() << '\n';
    });
}

// The job (or the sequence), from its start to the session's ready: how it
// ended, once known, as an exit status.
class JobWatch : public SessionListener {
public:
    explicit JobWatch(Session& session) : session_(session) { session_.subscribe(*this); }
    ~JobWatch() override { session_.unsubscribe(*this); }

    void sessionEvent(const SessionEvent& event) override
    {
        if (const auto* ended = std::get_if<JobEndedEvent>(&event))
            status = exitStatus(ended->result.outcome);
        else if (const auto* sequence = std::get_if<SequenceEndedEvent>(&event))
            status = sequenceExitStatus(sequence->outcome);
        else if (std::holds_alternative<ReadyEvent>(event))
            QCoreApplication::quit();
    }

    std::optional<int> status;

private:
    Session& session_;
};

// Loads the program as LOAD does, with the channels the command line names,
// and plans it as RUN does; the refusal otherwise.
CommandResult prepare(Session& session, const RunOptions& options, const std::string& path)
{
    if (CommandResult loaded = session.load(path, true); !loaded.ok())
        return loaded;
    if (options.channels) {
        for (Channel channel : {Channel::A, Channel::B}) {
            const bool selected = (*options.channels)[channelIndex(channel)] == 1;
            if (CommandResult set = session.set(channel, CHANNEL_FIELDS[SELECTION_FIELD], selected ? "1" : "0");
                !set.ok())
                return set;
        }
    }
    return session.plan();
}

// The number of a sequence's first operator step as the file writes it.
std::optional<std::string> firstOperatorStep(const Sequence& sequence)
{
    for (const UnrolledStep& step : sequence.unrolled)
        if (std::holds_alternative<OperatorStep>(step.action))
            return step.number.substr(0, step.number.find(' '));
    return std::nullopt;
}

// A sequence is checked whole before anything is sent: its faults, and an
// operator step with no terminal to answer it.
std::optional<std::string> checkSequence(const RunOptions& options, const std::string& path,
                                         const ProgramFileStore::ReadResult& file)
{
    if (options.channels)
        return "pump-run: --channels applies to a program file; each dose of a sequence names its channels";
    const SequenceRead read = file.bytes ? readSequenceFile(*file.bytes) : SequenceRead{std::nullopt, file.error};
    if (!read.sequence)
        return sequenceRefusal(path, read.fault);
    if (options.dryRun) {
        std::cout << sequenceDryRunText(*read.sequence);
        return std::nullopt;
    }
    if (const auto step = firstOperatorStep(*read.sequence); step && ::isatty(STDIN_FILENO) != 1)
        return sequenceRefusal(path, "Step " + *step + ": an operator step needs the console or a terminal.");
    return std::nullopt;
}

// Runs what `start` starts on the pump: the port opened, the run history and
// the record written, lines printed, a stop signal as STOP, Enter on the
// terminal as the operator's resume. The exit status.
int runOnThePump(Session& session, SerialLink& link, const RunOptions& options,
                 const std::function<CommandResult()>& start)
{
    // Opened before the run, so that a record that cannot be kept refuses the
    // run instead of being lost after it.
    if (options.recordPath) {
        if (const std::string failure = recordFileProblem(*options.recordPath); !failure.empty())
            return refuse("Could not open the record file\n" + *options.recordPath + "\n" + failure);
    }
    const std::string portName = options.portName ? *options.portName : SettingsFile::readPortName(SettingsFile::path());
    if (!openPort(link, portName))
        return exitStatus(JobOutcome::NotConnected);

    const HistoryRecorder::Program program{"pump-run", PUMP_VERSION,
                                           [device = devicePathForPortName(portName)] { return device; }};
    std::unique_ptr<HistoryWriter> history = options.history ? historyWriter(defaultHistoryPath()) : nullptr;
    std::unique_ptr<HistoryWriter> record = options.recordPath ? historyWriter(*options.recordPath) : nullptr;
    std::optional<HistoryRecorder> historyRecorder, recordRecorder;
    if (history)
        historyRecorder.emplace(session, *history, program);
    if (record)
        recordRecorder.emplace(session, *record, program);
    JobWatch watch(session);
    std::optional<RunLines> lines(std::in_place, session, stdout, ::isatty(STDOUT_FILENO) == 1);

    // From here on a stop signal presses STOP.
    StopSignals stopSignals;
    QSocketNotifier stopNotifier(stopSignals.fd(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
        if (stopSignals.take())
            session.stop();
    });
    // An operator step goes on when Enter is pressed on the terminal.
    QSocketNotifier enter(STDIN_FILENO, QSocketNotifier::Read);
    enter.setEnabled(::isatty(STDIN_FILENO) == 1);
    QObject::connect(&enter, &QSocketNotifier::activated, [&] {
        char typed[256];
        const ssize_t got = ::read(STDIN_FILENO, typed, sizeof typed);
        if (got <= 0)
            return enter.setEnabled(false);
        if (std::memchr(typed, '\n', std::size_t(got)) && session.sequence()
            && session.sequence()->operatorText())
            session.resume();
    });
    if (const CommandResult started = start(); !started.ok())
        return refuse(*started.refusal);
    QCoreApplication::exec();
    session.shutdown();
    lines.reset();
    return watch.status.value_or(exitStatus(JobOutcome::NotConnected));
}

int runProgram(const RunOptions& options)
{
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(options.programPath, ignored).string();
    QtSessionLoop loop;
    SerialLink link;
    QtProgramFileStore store;
    Session session(loop, link, store);
    // No one at a screen dismisses the job's messages: they are printed.
    session.setMessagesWait(false);
    if (const auto file = store.readFile(path); isSequenceFile(path, file.bytes.value_or(""))) {
        if (auto refusal = checkSequence(options, path, file))
            return refuse(*refusal);
        if (options.dryRun)
            return 0;
        return runOnThePump(session, link, options, [&] { return session.runSequence(path); });
    }
    if (const CommandResult prepared = prepare(session, options, path); !prepared.ok())
        return refuse(*prepared.refusal);
    if (options.dryRun) {
        std::cout << dryRunText(session.state());
        return 0;
    }
    return runOnThePump(session, link, options, [&] { return session.run(); });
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
    return runProgram(options);
}
