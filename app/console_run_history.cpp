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
    const auto used = [this] { programFileUsed(); };
    connections_ = {QObject::connect(&console, &PumpConsoleDialog::loadClicked, &console, used),
                    QObject::connect(&console, &PumpConsoleDialog::saveClicked, &console, used),
                    QObject::connect(&console, &PumpConsoleDialog::saveAsClicked, &console, used)};
}

// The console outlives this: its jobs must end, and write their end, first.
ConsoleRunHistory::~ConsoleRunHistory()
{
    console_.endJobHistory();
    for (const auto& connection : connections_)
        QObject::disconnect(connection);
}

// The file the commands now stand for, hashed as it is right after they read or wrote it.
void ConsoleRunHistory::programFileUsed()
{
    const std::string& path = files_.commands().currentProgramPath();
    if (path == ProgramFileCommands::NO_FILE_PATH) {
        hashedPath_.clear();
        sha256_.reset();
        return;
    }
    hashedPath_ = path;
    sha256_ = fileSha256(path);
}

// On the console's thread, as RUN or HOME starts the job.
JobStart ConsoleRunHistory::describe() const
{
    JobStart start = jobStartHere("console", PUMP_VERSION);
    start.port = link_.portName();
    const ProgramFileCommands& commands = files_.commands();
    if (!hashedPath_.empty() && commands.currentProgramPath() == hashedPath_) {
        start.programPath = hashedPath_;
        start.programSha256 = sha256_;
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
