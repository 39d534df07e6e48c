#pragma once

#include <functional>

#include "channel.h"

// The session's one-second countdowns: each channel's remaining time, and a
// sequence's wait.
enum class Countdown { A, B, SequenceWait };
inline constexpr std::size_t COUNTDOWNS = 3;

constexpr Countdown countdownOf(Channel channel) { return channel == Channel::A ? Countdown::A : Countdown::B; }

// What a session needs of the thread it lives on: tasks handed over from other
// threads, run in order, and its one-second countdowns. Qt's event loop gives
// both in the programs; tests give their own.
class SessionLoop {
public:
    virtual ~SessionLoop() = default;

    // Any thread: runs the task on the session's thread soon, after the tasks
    // posted before it. Wakes the thread; no timer looks for it.
    virtual void post(std::function<void()> task) = 0;
    // Calls tick once for every whole second from now on, on the session's
    // thread; a late expiry delivers the seconds it missed. A running
    // countdown starts over.
    virtual void startCountdown(Countdown countdown, std::function<void()> tick) = 0;
    // No further ticks; harmless when not running.
    virtual void stopCountdown(Countdown countdown) = 0;
};
