#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <mutex>

// Carries a job's console changes to the console thread in the order they were
// made. The job thread only appends to a locked queue and calls nothing of Qt;
// the console thread takes the changes out on a short timer, often while a job
// is busy and rarely otherwise.
class ConsoleChangeQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int BUSY_INTERVAL_MS = 10;
    static constexpr int IDLE_INTERVAL_MS = 100;

    // busy tells whether a job may be making changes now.
    ConsoleChangeQueue(std::function<bool()> busy, QObject* parent);

    // Any thread.
    void post(std::function<void()> change);
    // Console thread: applies every change queued so far, then picks the pace
    // of the next look.
    void applyPending();
    // Console thread: a job is about to start, look often from now on.
    void expectChanges();
    // Whether changes wait to be applied.
    bool hasPending();

private:
    std::function<bool()> busy_;
    QTimer timer_;
    std::mutex mutex_;
    std::deque<std::function<void()>> changes_;
};
