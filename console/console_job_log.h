#pragma once

#include "job_log.h"

class ConsoleJobBridge;

// The console's log of the jobs its runner starts: each job's start and end are
// told through the bridge, the end with how the job ended and after every change
// the job made. A further log (the run history) is told first.
class ConsoleJobLog : public JobLog {
public:
    explicit ConsoleJobLog(ConsoleJobBridge& bridge);

    void setNext(JobLog* next) { next_ = next; }

    void jobStarting(JobKind kind, const std::array<RunPlan, 2>* plans) override;
    void jobEnded(const JobResult& result) override;

private:
    ConsoleJobBridge& bridge_;
    JobLog* next_ = nullptr;
    // Set on the console thread before the job is posted; read on the job thread.
    JobKind kind_ = JobKind::Run;
};
