#include "console_change_queue.h"

ConsoleChangeQueue::ConsoleChangeQueue(QObject* parent) : QObject(parent)
{
    connect(&wakeUp_, &ConsoleWakeUp::woken, this, &ConsoleChangeQueue::applyPending);
}

void ConsoleChangeQueue::post(std::function<void()> change)
{
    bool firstOfBatch = false;
    {
        const std::lock_guard lock(mutex_);
        firstOfBatch = changes_.empty();
        changes_.push_back(std::move(change));
    }
    // Later changes of the batch ride on this wake: the console takes out all
    // that are queued when it runs.
    if (firstOfBatch)
        wakeUp_.wake();
}

void ConsoleChangeQueue::applyPending()
{
    std::deque<std::function<void()>> changes;
    {
        const std::lock_guard lock(mutex_);
        changes.swap(changes_);
    }
    for (auto& change : changes)
        change();
}

bool ConsoleChangeQueue::hasPending()
{
    const std::lock_guard lock(mutex_);
    return !changes_.empty();
}
