#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "run_plan.h"

struct DosingState;
struct JobFlags;
class JobConsole;
class PumpPort;

// Where jobs run: one thread that owns the port. The serial link (Qt) and the
// tests' in-memory links implement it.
class JobThread {
public:
    virtual ~JobThread() = default;
    // Runs the job on the link thread with the link's port; returns at once.
    virtual void post(std::function<void(PumpPort&)> job) = 0;
    // Ends the job's wait on the line at once, so that it looks at the stop
    // request and the channel selection again. Safe from any thread. A thread
    // whose jobs never wait on a line has nothing to wake.
    virtual void wake() {}
};

// Starts run and home jobs. The caller has already checked that no job is active;
// each start marks its job active before the job thread can see it, so two jobs
// never run at once.
class JobRunner {
public:
    JobRunner(JobFlags& flags, JobConsole& console, JobThread& thread);

    void startRunJob(const std::array<RunPlan, 2>& plans);
    void startHomeJob();
    // STOP: raises the stop request while a job is active and wakes the job to act on it.
    void stop();
    // A channel check box changed: the active job reads the selection again.
    void selectionChanged();

private:
    JobFlags& flags_;
    JobConsole& console_;
    JobThread& thread_;
};

// HOME: clears the stop request, refuses while a job is active or no channel is
// selected, else starts a home job. Returns the refusal to show, if any.
std::optional<std::string> homeCommand(JobFlags& flags, const DosingState& state, JobRunner& runner);

// STOP: raises the stop request while a job is active; nothing otherwise.
void stopCommand(JobFlags& flags);
