#pragma once

#include <array>

#include "job_result.h"
#include "run_plan.h"

enum class JobKind { Run, Home };

// Told of every job the runner starts and of its end, to keep a log of them.
class JobLog {
public:
    virtual ~JobLog() = default;
    // On the thread that starts the job, before the job thread can see it. A
    // homing has no plans.
    virtual void jobStarting(JobKind kind, const std::array<RunPlan, 2>* plans) = 0;
    // On the job thread, as the job returns.
    virtual void jobEnded(const JobResult& result) = 0;
};
