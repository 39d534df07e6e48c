// pump-run: runs a program file on the pump from the command line, on the same
// session as the console: LOAD, the RUN checks and the job are the console's,
// and each run goes into the run history.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "dry_run.h"
#include "exit_status.h"
#include "history_recorder.h"
#include "history_writer.h"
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

// The job, from RUN to the session's ready: its outcome once known.
class JobWatch : public SessionListener {
public:
    explicit JobWatch(Session& session) : session_(session) { session_.subscribe(*this); }
    ~JobWatch() override { session_.unsubscribe(*this); }

    void sessionEvent(const SessionEvent& event) override
    {
        if (const auto* ended = std::get_if<JobEndedEvent>(&event))
            outcome = ended->result.outcome;
        else if (std::holds_alternative<ReadyEvent>(event))
            QCoreApplication::quit();
    }

    std::optional<JobOutcome> outcome;

private:
    Session& session_;
};

// Loads the program as LOAD does, with the channels the command line names,
// and plans it as RUN does; the refusal otherwise.
CommandResult prepare(Session& session, const RunOptions& options)
{
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(options.programPath, ignored).string();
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

// A sequence file: checked whole, unrolled and printed without opening a port.
int runSequence(const RunOptions& options, const ProgramFileStore::ReadResult& file)
{
    if (options.channels)
        return refuse("pump-run: --channels applies to a program file; each dose of a sequence names its channels");
    if (!options.dryRun)
        return refuse("pump-run: this pump-run runs a sequence only with --dry-run");
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(options.programPath, ignored).string();
    const SequenceRead read = file.bytes ? readSequenceFile(*file.bytes) : SequenceRead{std::nullopt, file.error};
    if (!read.sequence)
        return refuse(sequenceRefusal(path, read.fault));
    std::cout << sequenceDryRunText(*read.sequence);
    return 0;
}

int runProgram(const RunOptions& options)
{
    QtSessionLoop loop;
    SerialLink link;
    QtProgramFileStore store;
    if (const auto file = store.readFile(options.programPath); isSequenceFile(options.programPath, file.bytes.value_or("")))
        return runSequence(options, file);
    Session session(loop, link, store);
    // No one at a screen dismisses the job's messages: they are printed.
    session.setMessagesWait(false);
    if (const CommandResult prepared = prepare(session, options); !prepared.ok())
        return refuse(*prepared.refusal);
    if (options.dryRun) {
        std::cout << dryRunText(session.state());
        return 0;
    }
    // Opened before the run, so that a record that cannot be kept refuses the
    // run instead of being lost after it.
    if (options.recordPath) {
        RecordFile record;
        if (const std::string failure = record.open(*options.recordPath); !failure.empty())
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
    if (const CommandResult started = session.run(); !started.ok())
        return refuse(*started.refusal);
    QCoreApplication::exec();
    session.shutdown();
    lines.reset();
    return exitStatus(watch.outcome.value_or(JobOutcome::NotConnected));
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
