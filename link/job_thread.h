#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "job_queue.h"

// The one thread that runs jobs, in the order they were posted, with the one
// port it owns. The port is made by the factory on this thread, before the first
// job, and destroyed there too, so a port bound to its thread (a QSerialPort) is
// created, used and destroyed by this thread alone. Standard C++ only.
class JobThread : public JobQueue {
public:
    using PortFactory = std::function<std::unique_ptr<PumpPort>()>;

    explicit JobThread(PortFactory makePort);
    // A port made elsewhere, which must outlive the thread (simulated and test ports).
    explicit JobThread(PumpPort& port);
    // Wakes the running job's wait, so that a job asked to stop acts on it at
    // once; runs the jobs already posted, then ends the thread.
    ~JobThread() override;
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void(PumpPort&)> job) override;
    void wake() override;
    void waitUntilIdle() override;

private:
    void serve();

    PortFactory makePort_;
    PumpPort* borrowedPort_ = nullptr;
    std::mutex mutex_;
    PumpPort* port_ = nullptr; // the port in use, for wake(); under mutex_
    std::condition_variable changed_;
    std::deque<std::function<void(PumpPort&)>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_; // last, so it starts once everything above is ready
};
