#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "job_console.h"
#include "job_history.h"
#include "job_log.h"

class HistoryWriter;

// The job console of a program that keeps the run history: every call goes on
// to the console it wraps, and while a job is open its status changes, its
// countdown starts and its messages are queued as history lines. The runner
// tells it of each job's start (the start line, described by the program) and
// end (the outcome and what each channel dispensed). Queuing takes a lock and a
// move; the writer's thread does the writing.
class JobHistoryConsole : public JobConsole, public JobLog {
public:
    // The job's start as the program knows it: who, where, which file and values.
    using Describe = std::function<JobStart()>;

    JobHistoryConsole(JobConsole& inner, HistoryWriter& writer, Describe describe);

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
    JobConsole& inner_;
    HistoryWriter& writer_;
    Describe describe_;
    std::mutex mutex_;
    std::optional<JobHistory> job_;
    JobStart start_;
};

// What each channel a run moved dispensed, from the values and plans the run
// started with; nothing for a homing.
JobEnd jobEnd(const JobStart& start, const JobResult& result);

// A start with the source, the program's version, the user and the host filled in.
JobStart jobStartHere(std::string source, std::string version);
