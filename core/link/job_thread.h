#pragma once

#include <chrono>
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

    // How long the end waits for an own port to close once every job has ended.
    static constexpr std::chrono::seconds PORT_CLOSE_WAIT{2};

    explicit JobThread(PortFactory makePort);
    // A port made elsewhere, which must outlive the thread (simulated and test ports).
    explicit JobThread(PumpPort& port);
    // Wakes the running job's wait, so that a job asked to stop acts on it at
    // once; runs the jobs already posted, then ends the thread. An own port
    // whose device does not let it close within PORT_CLOSE_WAIT (a wedged
    // adapter) is left closing: the thread then ends with it, or with the process.
    ~JobThread() override;
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void(PumpPort&)> job) override;
    void wake() override;
    void waitUntilIdle() override;

private:
    // What the thread shares with this object; it stays with a thread left closing.
    struct State {
        std::mutex mutex;
        PumpPort* port = nullptr; // the port in use, for wake()
        std::condition_variable changed;
        std::deque<std::function<void(PumpPort&)>> jobs;
        bool busy = false;
        bool stopping = false;
        bool ended = false; // the port is gone and the thread ends
    };

    static void serve(const std::shared_ptr<State>& state, const PortFactory& makePort, PumpPort* borrowedPort);

    const std::shared_ptr<State> state_ = std::make_shared<State>();
    const bool ownPort_;
    std::thread thread_; // last, so it starts once everything above is ready
};
