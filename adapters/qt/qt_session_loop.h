#pragma once

#include <QObject>

#include <array>
#include <deque>
#include <functional>
#include <mutex>

#include "second_timer.h"
#include "session_loop.h"
#include "wake_up.h"

// A session's loop on the Qt event loop of the thread that makes it: tasks
// from other threads go on a locked queue and wake this thread (an eventfd, no
// timer), which runs them in order; each channel's countdown is a SecondTimer.
class QtSessionLoop : public QObject, public SessionLoop {
    Q_OBJECT
public:
    explicit QtSessionLoop(QObject* parent = nullptr);

    void post(std::function<void()> task) override;
    void startCountdown(Countdown countdown, std::function<void()> tick) override;
    void stopCountdown(Countdown countdown) override;

    // Runs every task posted so far.
    void runPending();
    // Whether tasks wait to be run.
    bool hasPending();
    // A countdown's timer, for a test to give it a clock of its own.
    SecondTimer& timer(Countdown countdown) { return *timers_[std::size_t(countdown)]; }

private:
    WakeUp wakeUp_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::array<SecondTimer*, COUNTDOWNS> timers_{};
    std::array<std::function<void()>, COUNTDOWNS> ticks_;
};
