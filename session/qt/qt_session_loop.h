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
    void startCountdown(Channel channel, std::function<void()> tick) override;
    void stopCountdown(Channel channel) override;

    // Runs every task posted so far.
    void runPending();
    // Whether tasks wait to be run.
    bool hasPending();
    // The channel's countdown timer, for a test to give it a clock of its own.
    SecondTimer& countdown(Channel channel) { return *timers_[channelIndex(channel)]; }

private:
    WakeUp wakeUp_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::array<SecondTimer*, 2> timers_{};
    std::array<std::function<void()>, 2> ticks_;
};
