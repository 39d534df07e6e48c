#pragma once

#include "job_queue.h"

struct JobFlags;
class ConsoleJobBridge;

// The link's job queue as the console hands jobs to it: each job's start and end
// are told through the bridge, the end after every change the job made.
class JobWatch : public JobQueue {
public:
    JobWatch(JobQueue& jobs, const JobFlags& flags, ConsoleJobBridge& bridge);

    void post(std::function<void(PumpPort&)> job) override;
    void wake() override;

private:
    JobQueue& jobs_;
    const JobFlags& flags_;
    ConsoleJobBridge& bridge_;
};
