#include "console_change_queue.h"

ConsoleChangeQueue::ConsoleChangeQueue(std::function<bool()> busy, QObject* parent)
    : QObject(parent), busy_(std::move(busy))
{
    connect(&timer_, &QTimer::timeout, this, &ConsoleChangeQueue::applyPending);
    timer_.start(IDLE_INTERVAL_MS);
}

void ConsoleChangeQueue::post(std::function<void()> change)
{
    const std::lock_guard lock(mutex_);
    changes_.push_back(std::move(change));
}

void ConsoleChangeQueue::applyPending()
{
    // The busy flag is read first: a job queues its last change before it
    // clears its flag, so an idle answer means nothing more is on its way.
    const bool busy = busy_();
    std::deque<std::function<void()>> changes;
    {
        const std::lock_guard lock(mutex_);
        changes.swap(changes_);
    }
    for (auto& change : changes)
        change();
    const int interval = busy ? BUSY_INTERVAL_MS : IDLE_INTERVAL_MS;
    if (timer_.interval() != interval)
        timer_.start(interval);
}

bool ConsoleChangeQueue::hasPending()
{
    const std::lock_guard lock(mutex_);
    return !changes_.empty();
}

void ConsoleChangeQueue::expectChanges()
{
    timer_.start(BUSY_INTERVAL_MS);
}
