#pragma once

#include <string>

#include "channel.h"

// Everything a job does to the console. A job calls these from its own thread;
// the console applies each change on its own thread, in the order of the calls.
class JobConsole {
public:
    virtual ~JobConsole() = default;

    // The channel's status line.
    virtual void setStatus(Channel channel, const std::string& text) = 0;
    // The channel's remaining-time field.
    virtual void setRemainingTime(Channel channel, const std::string& text) = 0;
    // The channel's check box.
    virtual void enableCheckBox(Channel channel, bool enabled) = 0;
    // Countdown timer 1 (A) or 2 (B), one tick a second.
    virtual void startTimer(Channel channel) = 0;
    virtual void stopTimer(Channel channel) = 0;
    // Shows the message and returns once the operator has dismissed it.
    virtual void showMessage(const std::string& text) = 0;
    // The channel record's `selected`, as last read from the controls.
    virtual int selected(Channel channel) const = 0;
    // The console is going: from here on its changes are dropped and
    // showMessage returns at once, also for a message the job waits on now.
    // Safe from any thread. A console whose messages never wait has nothing to do.
    virtual void detach() {}
};
