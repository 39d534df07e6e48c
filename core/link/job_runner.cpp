/*
 * Turns job starts and the HOME and STOP commands into work for the queue. Each start sets its
 * active flag and tells jobStarted on the caller's thread before posting. The posted lambda then
 * runs the job on the queue's thread and hands its result to the optional callback. Stop and
 * selection changes wake the queue only while a job is active.
 */
#include "job_runner.h"

#include "dosing_state.h"
#include "home_job.h"
#include "job_flags.h"
#include "run_job.h"

JobRunner::JobRunner(JobFlags& flags, JobEvents& events, JobQueue& jobs)
    : flags_(flags), events_(events), jobs_(jobs)
{
}

void JobRunner::startRunJob(const std::array<RunPlan, 2>& plans, JobEnded ended)
{
    flags_.runActive = true;
    events_.jobStarted(JobKind::Run, &plans);
    jobs_.post([job = RunJob(flags_, events_, plans), ended = std::move(ended)](PumpPort& port) mutable {
        const JobResult result = job.run(port);
        if (ended)
            ended(result);
    });
}

void JobRunner::startHomeJob(JobEnded ended)
{
    flags_.homeActive = true;
    events_.jobStarted(JobKind::Home, nullptr);
    jobs_.post([job = HomeJob(flags_, events_), ended = std::move(ended)](PumpPort& port) mutable {
        // A homing reports no motion, so its result carries an empty RunMotion.
        const JobResult result{job.run(port), {}};
        if (ended)
            ended(result);
    });
}

void JobRunner::stop()
{
    stopCommand(flags_);
    if (flags_.jobActive())
        jobs_.wake();
}

void JobRunner::selectionChanged()
{
    if (flags_.jobActive())
        jobs_.wake();
}

void JobRunner::shutdown()
{
    stopCommand(flags_);
    // Wakes even when no job is active, then blocks until the queue has drained.
    jobs_.wake();
    jobs_.waitUntilIdle();
}

std::optional<std::string> homeCommand(JobFlags& flags, const DosingState& state, JobRunner& runner)
{
    // A refusal while a job runs keeps the stop that job has yet to act on.
    if (flags.jobActive())
        return std::string("One Program Already Running");
    // Cleared only after the active check, so a pending stop is not lost; a refusal for no
    // selection comes after this line and so still leaves the flag cleared.
    flags.stopRequested = false;
    if (state.record(Channel::A).selected == 0 && state.record(Channel::B).selected == 0)
        return std::string("Please Select a Syringe Pump");
    runner.startHomeJob();
    return std::nullopt;
}

void stopCommand(JobFlags& flags)
{
    if (flags.jobActive())
        flags.stopRequested = true;
}
