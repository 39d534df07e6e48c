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
// A sequence is a job too: its start (the file, its SHA-256, the steps a run
// takes), a line for each step's start, end, pause, resume and operator text,
// the messages of its own, and its end with each channel's total. Each dose
// step runs as a job of its own that names the sequence and the step. While
// the sequence waits between its steps' jobs (a wait, the operator, a
// resume), the same thread notes every half minute that it still does.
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
    void sequenceStarted(const SequenceStartedEvent& event);
    void sequenceStep(const SequenceStepEvent& event);
    void noteProgress(std::stop_token stop);
    void setMoving(Channel channel, bool moving);
    void setSequenceWaits(bool waits);
    bool anyMoving() const { return moving_[0] || moving_[1]; }
    bool active() const { return anyMoving() || sequenceWaits_; }
    JobStart startHere(const char* kind) const;

    Session& session_;
    HistoryWriter& writer_;
    Program program_;
    std::chrono::milliseconds progressPeriod_;
    std::mutex mutex_;
    std::condition_variable_any motion_;  // a channel starts or stops moving, a sequence waits or not
    // The job from its start to the session's ready; a dose step's, to the step's end.
    std::optional<JobHistory> job_;
    std::array<bool, 2> moving_{};
    std::optional<JobHistory> sequence_;  // from the sequence's start to the session's ready
    std::string sequencePath_;
    std::string sequenceSha256_;
    std::string step_;             // the step the sequence told of last
    bool sequenceWaits_ = false;   // it runs, and no step's job does
    std::jthread progress_;  // last: it stops before the rest goes
};

// A start with the user and the host filled in.
JobStart jobStartHere();
