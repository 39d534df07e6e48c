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

#include "job_console.h"
#include "job_history.h"
#include "job_log.h"

class HistoryWriter;

// The job console of a program that keeps the run history: every call goes on
// to the console it wraps, and while a job is open its status changes, its
// countdown starts and its messages are queued as history lines. The runner
// tells it of each job's start (the start line, described by the program) and
// end (the outcome and what each channel dispensed). While a channel moves, a
// thread of its own notes every half minute that it still does: a long job cut
// off by a crash then has a lower bound that grows with it, for two lines a
// minute. Queuing takes a lock and a move; the writer's thread does the writing.
class JobHistoryConsole : public JobConsole, public JobLog {
public:
    // The job's start as the program knows it: who, where, which file and values.
    using Describe = std::function<JobStart()>;
    static constexpr std::chrono::milliseconds PROGRESS_PERIOD{30'000};

    JobHistoryConsole(JobConsole& inner, HistoryWriter& writer, Describe describe,
                      std::chrono::milliseconds progressPeriod = PROGRESS_PERIOD);

    void jobStarting(JobKind kind, const std::array<RunPlan, 2>* plans) override;
    void jobEnded(const JobResult& result) override;

    void setStatus(Channel channel, const std::string& text) override;
    void setRemainingTime(Channel channel, const std::string& text) override;
    void enableCheckBox(Channel channel, bool enabled) override;
    void startTimer(Channel channel) override;
    void stopTimer(Channel channel) override;
    void showMessage(const std::string& text) override;
    int selected(Channel channel) const override;
    void detach() override;

private:
    void noteProgress(std::stop_token stop);
    bool anyMoving() const { return moving_[0] || moving_[1]; }

    JobConsole& inner_;
    HistoryWriter& writer_;
    Describe describe_;
    std::chrono::milliseconds progressPeriod_;
    std::mutex mutex_;
    std::condition_variable_any motion_;  // a channel starts moving
    std::optional<JobHistory> job_;
    JobStart start_;
    std::array<bool, 2> moving_{};  // from its countdown's start to its next status
    std::jthread progress_;  // last: it stops before the rest goes
};

// What each channel a run moved dispensed, from the values and plans the run
// started with; nothing for a homing.
JobEnd jobEnd(const JobStart& start, const JobResult& result);

// A start with the source, the program's version, the user and the host filled in.
JobStart jobStartHere(std::string source, std::string version);
