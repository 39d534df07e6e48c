/*
 * Tells each job's start and end to the next log, if one is set, then to the bridge, keeping the
 * kind for the end.
 */
#include "console_job_log.h"

#include "console_job_bridge.h"

ConsoleJobLog::ConsoleJobLog(ConsoleJobBridge& bridge) : bridge_(bridge) {}

void ConsoleJobLog::jobStarting(JobKind kind, const std::array<RunPlan, 2>* plans)
{
    kind_ = kind;
    if (next_)
        next_->jobStarting(kind, plans);
    bridge_.jobStarted(kind);
}

void ConsoleJobLog::jobEnded(const JobResult& result)
{
    if (next_)
        next_->jobEnded(result);
    bridge_.jobEnded(kind_, result);
}
