#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "job_log.h"
#include "job_result.h"
#include "job_queue.h"
#include "run_plan.h"

struct DosingState;
struct JobFlags;
class JobConsole;

// Starts run and home jobs. The caller has already checked that no job is active;
// each start marks its job active before the job thread can see it, so two jobs
// never run at once.
class JobRunner {
public:
    // Called on the job thread the moment a job has ended, with how it ended.
    using JobEnded = std::function<void(const JobResult&)>;

    JobRunner(JobFlags& flags, JobConsole& console, JobQueue& jobs);

    // Tells the log of each job started from now on and of its end; the log
    // outlives the jobs.
    void setJobLog(JobLog* log) { log_ = log; }

    void startRunJob(const std::array<RunPlan, 2>& plans, JobEnded ended = {});
    void startHomeJob(JobEnded ended = {});
    // STOP: raises the stop request while a job is active and wakes the job to act on it.
    void stop();
    // A channel check box changed: the active job reads the selection again.
    void selectionChanged();
    // The console is going: detaches it from the jobs, asks the active job to
    // stop, wakes it and waits until every job has ended. A pump still moving
    // is stopped; nothing the jobs hold of the console is used afterwards.
    void shutdown();

private:
    JobFlags& flags_;
    JobConsole& console_;
    JobQueue& jobs_;
    JobLog* log_ = nullptr;
};

// HOME: clears the stop request, refuses while a job is active or no channel is
// selected, else starts a home job. Returns the refusal to show, if any.
std::optional<std::string> homeCommand(JobFlags& flags, const DosingState& state, JobRunner& runner);

// STOP: raises the stop request while a job is active; nothing otherwise.
void stopCommand(JobFlags& flags);
