#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

#include "console_wake_up.h"

// Carries a job's console changes to the console thread in the order they were
// made. The job thread only appends to a locked queue and, for the first change
// of a batch, wakes the console thread; it calls nothing of Qt. The console
// thread applies the changes as soon as it runs; no timer looks for them.
class ConsoleChangeQueue : public QObject {
    Q_OBJECT
public:
    explicit ConsoleChangeQueue(QObject* parent);

    // Any thread.
    void post(std::function<void()> change);
    // Console thread: applies every change queued so far.
    void applyPending();
    // Whether changes wait to be applied.
    bool hasPending();

private:
    ConsoleWakeUp wakeUp_;
    std::mutex mutex_;
    std::deque<std::function<void()>> changes_;
};
