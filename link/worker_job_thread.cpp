/*
 * Runs posted jobs one at a time, in posting order, on a single thread that alone calls them with
 * the port. One mutex and condition variable guard the queue, the busy flag and the stop request,
 * and wake both the server loop and waitUntilIdle.
 */
#include "worker_job_thread.h"

#include "pump_port.h"

WorkerJobThread::WorkerJobThread(PumpPort& port) : port_(port), thread_([this] { serve(); })
{
}

WorkerJobThread::~WorkerJobThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WorkerJobThread::post(std::function<void(PumpPort&)> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void WorkerJobThread::wake()
{
    port_.wake();
}

void WorkerJobThread::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void WorkerJobThread::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The loop returns only once the queue is empty, so jobs posted before destruction still
        // run.
        if (jobs_.empty())
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // The job runs without the lock, so post can queue more meanwhile; the notify after it
        // lets waitUntilIdle see the job finish.
        lock.unlock();
        job(port_);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}
