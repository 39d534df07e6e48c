#pragma once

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
// The program file's SHA-256 is that of the bytes its last load read or its
// last save wrote, whether a button or a control-socket request did it. A
// history that cannot be written shows its reason once in the application's
// message box and on standard error; the jobs go on.
class ConsoleRunHistory {
public:
    ConsoleRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files, const SerialLink& link,
                      const std::string& path = defaultHistoryPath());
    ~ConsoleRunHistory();
    ConsoleRunHistory(const ConsoleRunHistory&) = delete;
    ConsoleRunHistory& operator=(const ConsoleRunHistory&) = delete;

    // Waits until every line queued so far is written (or found unwritable).
    void flush() { writer_.flush(); }

private:
    JobStart describe() const;

    PumpConsoleDialog& console_;
    const ConsoleProgramFiles& files_;
    const SerialLink& link_;
    HistoryWriter writer_;
    JobHistoryConsole jobs_;
};

// Writes the console's jobs to the run history for as long as the returned
// object lives; it must not outlive the console, the program files or the link.
std::unique_ptr<ConsoleRunHistory> attachRunHistory(PumpConsoleDialog& console, const ConsoleProgramFiles& files,
                                                    const SerialLink& link);
