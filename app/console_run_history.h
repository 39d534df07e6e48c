#pragma once

#include <QMetaObject>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "history_writer.h"
#include "job_history_console.h"

class ConsoleProgramFiles;
class PumpConsoleDialog;
class SerialLink;

// The console's jobs in the run history: the writer's thread, and the job
// console between the runner and the job bridge that queues each job's lines.
// The program file's SHA-256 is taken right after each LOAD, SAVE and SAVE AS,
// of the bytes then on disk. A history that cannot be written shows its reason
// once in the application's message box and on standard error; the jobs go on.
class ConsoleRunHistory {
public:
    ConsoleRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files, const SerialLink& link,
                      const std::string& path = defaultHistoryPath());
    ~ConsoleRunHistory();
    ConsoleRunHistory(const ConsoleRunHistory&) = delete;
    ConsoleRunHistory& operator=(const ConsoleRunHistory&) = delete;

private:
    JobStart describe() const;
    void programFileUsed();

    PumpConsoleDialog& console_;
    const ConsoleProgramFiles& files_;
    const SerialLink& link_;
    std::string hashedPath_;
    std::optional<std::string> sha256_;
    HistoryWriter writer_;
    JobHistoryConsole jobs_;
    std::array<QMetaObject::Connection, 3> connections_;
};

// Writes the console's jobs to the run history for as long as the returned
// object lives. After attachProgramFiles, so that its LOAD runs first; it must
// not outlive the console or the link.
std::unique_ptr<ConsoleRunHistory> attachRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files,
                                                    const SerialLink& link);
