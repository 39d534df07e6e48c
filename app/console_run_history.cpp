/*
 * Connects the console's jobs to a history writer. The constructor builds the writer with a
 * failure handler, plus a JobHistoryConsole that calls describe() for each job's start record. It
 * registers that with the console, and the destructor unregisters it. describe() gathers the port
 * name, the program's path and SHA-256 when bytes are held, the current records, and whether they
 * differ from the stored program.
 */
#include "console_run_history.h"

#include <QPointer>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app_message.h"
#include "console_job_bridge.h"
#include "console_program_files.h"
#include "program_file_commands.h"
#include "pump_console_dialog.h"
#include "serial_link.h"
#include "sha256_hex.h"

namespace {

// Called once, on the writer's thread: the box opens on the console's thread.
HistoryWriter::FailureHandler reportOnce(PumpConsoleDialog& console)
{
    // A QPointer rather than a reference, because the console may be gone by the time the queued
    // call runs; the inner lambda checks it again on the console's thread.
    return [window = QPointer<PumpConsoleDialog>(&console)](const HistoryWriteError& error) {
        std::cerr << "pump-console: " << error.text() << '\n';
        QMetaObject::invokeMethod(
            window.data(), [window, text = error.text()] {
                if (window)
                    showAppMessage(window, text);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

ConsoleRunHistory::ConsoleRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files,
                                     const SerialLink& link, const std::string& path)
    : console_(console),
      files_(files),
      link_(link),
      writer_(path, reportOnce(console)),
      jobs_(console.jobBridge(), writer_, [this] { return describe(); })
{
    console.setJobHistory(jobs_, jobs_);
}

// The console outlives this: its jobs must end, and write their end, first.
ConsoleRunHistory::~ConsoleRunHistory()
{
    console_.endJobHistory();
}

// On the console's thread, as RUN or HOME starts the job.
JobStart ConsoleRunHistory::describe() const
{
    JobStart start = jobStartHere("console", PUMP_VERSION);
    start.port = link_.portName();
    const ProgramFileCommands& commands = files_.commands();
    if (const auto& bytes = commands.programFileBytes()) {
        start.programPath = commands.currentProgramPath();
        start.programSha256 = sha256Hex(*bytes);
    }
    start.values = console_.state().records;
    start.changedSinceLoad = programOf(console_.state().records) != commands.storedProgram();
    return start;
}

std::unique_ptr<ConsoleRunHistory> attachRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files,
                                                    const SerialLink& link)
{
    return std::make_unique<ConsoleRunHistory>(console, files, link);
}
