#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "history_record.h"
#include "job_history.h"
#include "session_events.h"

class HistoryWriter;
class Session;

// Writes a session's jobs to a run history as they happen: each job's start
// (who ran what, where, from which file), its status changes, when each
// channel starts moving, its end (as soon as its outcome is known) and the
// messages it shows. While a channel moves, a thread of its own notes every
// half minute that it still does: a long job cut off by a crash then has a
// lower bound that grows with it, for two lines a minute. Queuing takes a lock
// and a move; the writer's thread does the writing.
class HistoryRecorder : public SessionListener {
public:
    // What the program adds to each start: the source ("console",
    // "pump-run"), its version and the port it drives.
    struct Program {
        std::string source;
        std::string version;
        std::function<std::string()> port;
    };
    static constexpr std::chrono::milliseconds PROGRESS_PERIOD{30'000};

    // Listens to the session until destroyed.
    HistoryRecorder(Session& session, HistoryWriter& writer, Program program,
                    std::chrono::milliseconds progressPeriod = PROGRESS_PERIOD);
    ~HistoryRecorder() override;
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    void sessionEvent(const SessionEvent& event) override;

private:
    void started(const JobStartedEvent& event);
    void noteProgress(std::stop_token stop);
    void setMoving(Channel channel, bool moving);
    bool anyMoving() const { return moving_[0] || moving_[1]; }

    Session& session_;
    HistoryWriter& writer_;
    Program program_;
    std::chrono::milliseconds progressPeriod_;
    std::mutex mutex_;
    std::condition_variable_any motion_;  // a channel starts or stops moving
    std::optional<JobHistory> job_;       // from the job's start to the session's ready
    std::array<bool, 2> moving_{};
    std::jthread progress_;  // last: it stops before the rest goes
};

// A start with the user and the host filled in.
JobStart jobStartHere();
