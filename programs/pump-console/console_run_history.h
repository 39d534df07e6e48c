#pragma once

#include <string>

#include "history_recorder.h"
#include "history_writer.h"

class QWidget;
class Session;
class SerialLink;

// The console's jobs in the run history: the writer's thread and the recorder
// that hears the session. A history that cannot be written shows its reason
// once in the application's message box and on standard error; the jobs go on.
class ConsoleRunHistory {
public:
    ConsoleRunHistory(Session& session, QWidget& window, const SerialLink& link,
                      const std::string& path = defaultHistoryPath());

    // Waits until every line queued so far is written (or found unwritable).
    void flush() { writer_.flush(); }

private:
    HistoryWriter writer_;
    HistoryRecorder recorder_;
};
