#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "job_runner.h"

class PumpPort;

// A link thread over any PumpPort (a simulated pump, a test port): one
// std::thread that runs the posted jobs in order with that port.
class WorkerJobThread : public JobThread {
public:
    explicit WorkerJobThread(PumpPort& port);
    ~WorkerJobThread() override;

    void post(std::function<void(PumpPort&)> job) override;
    void wake() override;
    // Blocks until every posted job has finished.
    void waitUntilIdle();

private:
    void serve();

    PumpPort& port_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void(PumpPort&)>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
