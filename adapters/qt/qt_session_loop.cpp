/*
 * Runs a session's posted tasks and countdown ticks on the thread that owns the loop. post()
 * queues under the mutex and wakes only when the queue was empty; the wake runs runPending(),
 * which takes the whole queue. Each countdown has its own SecondTimer, whose ticks call the
 * callback last stored for it.
 */
#include "qt_session_loop.h"

QtSessionLoop::QtSessionLoop(QObject* parent) : QObject(parent)
{
    connect(&wakeUp_, &WakeUp::woken, this, &QtSessionLoop::runPending);
    for (std::size_t i = 0; i < COUNTDOWNS; ++i) {
        auto* timer = new SecondTimer(this);
        timers_[i] = timer;
        connect(timer, &SecondTimer::ticked, this, [this, i] {
            if (const auto& tick = ticks_[i])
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
        // Because of the swap, tasks run without the lock, so a task may post again; that post
        // finds the queue empty and wakes anew.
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

void QtSessionLoop::startCountdown(Countdown countdown, std::function<void()> tick)
{
    ticks_[std::size_t(countdown)] = std::move(tick);
    timers_[std::size_t(countdown)]->start();
}

void QtSessionLoop::stopCountdown(Countdown countdown)
{
    timers_[std::size_t(countdown)]->stop();
}
