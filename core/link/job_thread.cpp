/*
 * Runs posted jobs one at a time on a worker thread. The thread shares a State with this object
 * through a shared_ptr, which keeps the State alive for a thread that has been detached. The
 * worker makes or borrows the port, publishes it for wake, and takes jobs under the mutex but runs
 * each one unlocked. The destructor sets stopping and wakes the port. For an own port it then
 * waits for the queue to drain, and up to PORT_CLOSE_WAIT more for the port to close, before
 * joining or detaching.
 */
#include "job_thread.h"

#include "pump_port.h"

JobThread::JobThread(PortFactory makePort)
    : ownPort_(true), thread_([state = state_, makePort = std::move(makePort)] { serve(state, makePort, nullptr); })
{
}

JobThread::JobThread(PumpPort& port)
    : ownPort_(false), thread_([state = state_, borrowed = &port] { serve(state, {}, borrowed); })
{
}

JobThread::~JobThread()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    if (state_->port)
        state_->port->wake();
    state_->changed.notify_all();
    if (ownPort_) {
        // Every job to its end first: the jobs hold on to what their program
        // gave them. Their waits on the line are bounded.
        state_->changed.wait(lock, [this] { return state_->jobs.empty() && !state_->busy; });
        // Then the port's closing, which only the device can hold up.
        if (!state_->changed.wait_for(lock, PORT_CLOSE_WAIT, [this] { return state_->ended; })) {
            // Detached so that the destructor returns; the worker keeps its own reference to
            // State.
            thread_.detach();
            return;
        }
    }
    lock.unlock();
    thread_.join();
}

void JobThread::post(std::function<void(PumpPort&)> job)
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->changed.notify_all();
}

void JobThread::wake()
{
    const std::lock_guard lock(state_->mutex);
    if (state_->port)
        state_->port->wake();
}

void JobThread::waitUntilIdle()
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->jobs.empty() && !state_->busy; });
}

void JobThread::serve(const std::shared_ptr<State>& state, const PortFactory& makePort, PumpPort* borrowedPort)
{
    std::unique_ptr<PumpPort> ownPort = makePort ? makePort() : nullptr;
    PumpPort& port = ownPort ? *ownPort : *borrowedPort;
    std::unique_lock lock(state->mutex);
    state->port = &port;
    for (;;) {
        // Stopping with jobs still queued runs them first; the loop ends only once stopping is set
        // and the queue is empty.
        state->changed.wait(lock, [&state] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty())
            break;
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->busy = true;
        lock.unlock();
        job(port);
        lock.lock();
        state->busy = false;
        state->changed.notify_all();
    }
    // Cleared under the lock, so wake never reaches a port that is being destroyed.
    state->port = nullptr; // before an own port goes
    lock.unlock();
    ownPort.reset();
    lock.lock();
    state->ended = true;
    state->changed.notify_all();
}
