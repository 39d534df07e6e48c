/*
 * Runs posted jobs one at a time on a single worker thread. One mutex guards the queue, the busy
 * and stopping flags and the port pointer, and one condition variable signals every change to
 * them.
 */
#include "job_thread.h"

#include "pump_port.h"

JobThread::JobThread(PortFactory makePort) : makePort_(std::move(makePort)), thread_([this] { serve(); })
{
}

JobThread::JobThread(PumpPort& port) : borrowedPort_(&port), thread_([this] { serve(); })
{
}

JobThread::~JobThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        if (port_)
            port_->wake();
    }
    changed_.notify_all();
    thread_.join();
}

void JobThread::post(std::function<void(PumpPort&)> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void JobThread::wake()
{
    const std::lock_guard lock(mutex_);
    if (port_)
        port_->wake();
}

void JobThread::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void JobThread::serve()
{
    // The factory runs here on the worker thread, so an owned port lives on this thread alone.
    // Without a factory the borrowed port is used.
    const std::unique_ptr<PumpPort> ownPort = makePort_ ? makePort_() : nullptr;
    PumpPort& port = ownPort ? *ownPort : *borrowedPort_;
    std::unique_lock lock(mutex_);
    port_ = &port;
    for (;;) {
        // Once stopping is set, jobs still queued keep running; the loop ends only when the queue
        // is empty.
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            port_ = nullptr; // before an own port goes
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while the job runs, so that post, wake and waitUntilIdle can get through during
        // a long job.
        lock.unlock();
        job(port);
        lock.lock();
        busy_ = false;
        // Wakes waitUntilIdle, which waits for an empty queue with busy_ cleared.
        changed_.notify_all();
    }
}
