#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "job_events.h"
#include "job_queue.h"
#include "job_result.h"
#include "run_plan.h"

struct DosingState;
struct JobFlags;

// Starts run and home jobs. The caller has already checked that no job is active;
// each start marks its job active before the job thread can see it, so two jobs
// never run at once.
class JobRunner {
public:
    // Called on the job thread the moment a job has ended, with how it ended.
    using JobEnded = std::function<void(const JobResult&)>;

    // The events outlive the jobs.
    JobRunner(JobFlags& flags, JobEvents& events, JobQueue& jobs);

    void startRunJob(const std::array<RunPlan, 2>& plans, JobEnded ended = {});
    void startHomeJob(JobEnded ended = {});
    // STOP: raises the stop request while a job is active and wakes the job to act on it.
    void stop();
    // A channel check box changed: the active job reads the selection again.
    void selectionChanged();
    // The program is going: asks the active job to stop, wakes it and waits
    // until every job has ended. A pump still moving is stopped. The caller
    // first makes sure no message of a job waits any longer.
    void shutdown();

private:
    JobFlags& flags_;
    JobEvents& events_;
    JobQueue& jobs_;
};

// HOME: refuses while a job is active (keeping a stop the job has yet to act
// on); else clears the stop request, refuses when no channel is selected, or
// starts a home job. Returns the refusal to show, if any.
std::optional<std::string> homeCommand(JobFlags& flags, const DosingState& state, JobRunner& runner);

// STOP: raises the stop request while a job is active; nothing otherwise.
void stopCommand(JobFlags& flags);
