#pragma once

#include <functional>

#include "channel.h"

// What a session needs of the thread it lives on: tasks handed over from other
// threads, run in order, and the one-second countdown of each channel. Qt's
// event loop gives both in the programs; tests give their own.
class SessionLoop {
public:
    virtual ~SessionLoop() = default;

    // Any thread: runs the task on the session's thread soon, after the tasks
    // posted before it. Wakes the thread; no timer looks for it.
    virtual void post(std::function<void()> task) = 0;
    // Calls tick once for every whole second from now on, on the session's
    // thread; a late expiry delivers the seconds it missed. A running
    // countdown starts over.
    virtual void startCountdown(Channel channel, std::function<void()> tick) = 0;
    // No further ticks; harmless when not running.
    virtual void stopCountdown(Channel channel) = 0;
};
