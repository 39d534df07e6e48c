/*
 * Runs a session's tasks and countdowns on the Qt thread that builds it. post queues tasks under
 * mutex_ from any thread, and only the first task of a batch wakes wakeUp_. The woken signal then
 * calls runPending, which runs the whole queue. Each channel's SecondTimer calls the function
 * startCountdown last stored.
 */
#include "qt_session_loop.h"

QtSessionLoop::QtSessionLoop(QObject* parent) : QObject(parent)
{
    connect(&wakeUp_, &WakeUp::woken, this, &QtSessionLoop::runPending);
    for (Channel channel : {Channel::A, Channel::B}) {
        auto* timer = new SecondTimer(this);
        timers_[channelIndex(channel)] = timer;
        connect(timer, &SecondTimer::ticked, this, [this, channel] {
            // An empty function, before any countdown was started, does nothing.
            if (const auto& tick = ticks_[channelIndex(channel)])
                tick();
        });
    }
}

void QtSessionLoop::post(std::function<void()> task)
{
    bool firstOfBatch = false;
    {
        const std::lock_guard lock(mutex_);
        firstOfBatch = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // Later tasks of the batch ride on this wake: all that are queued run then.
    if (firstOfBatch)
        wakeUp_.wake();
}

void QtSessionLoop::runPending()
{
    std::deque<std::function<void()>> tasks;
    {
        const std::lock_guard lock(mutex_);
        // Tasks run after the lock is released; one posted during the run finds tasks_ empty and
        // sends a new wake.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();
}

bool QtSessionLoop::hasPending()
{
    const std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

void QtSessionLoop::startCountdown(Channel channel, std::function<void()> tick)
{
    ticks_[channelIndex(channel)] = std::move(tick);
    timers_[channelIndex(channel)]->start();
}

void QtSessionLoop::stopCountdown(Channel channel)
{
    timers_[channelIndex(channel)]->stop();
}
