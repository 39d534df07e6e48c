#pragma once

#include <string>

#include "channel.h"
#include "job_log.h"

// Told on the console thread of what the console shows, in the order it shows
// it, for whoever follows the console from outside the screen (the control
// socket). A job's changes reach it once the console has applied them.
class ConsoleObserver {
public:
    virtual ~ConsoleObserver() = default;

    // A status line was set to this text.
    virtual void statusShown(Channel channel, const std::string& text) = 0;
    // Controls may show other values: the records were written to them, a
    // clock was set, or the operator changed a control.
    virtual void controlsChanged() = 0;
    // A job's message box opened with this text.
    virtual void messageShown(const std::string& text) = 0;
    // A job was handed to the link, and it has ended (after every change it made).
    virtual void jobStarted(JobKind kind) = 0;
    virtual void jobEnded(JobKind kind, const JobResult& result) = 0;
};
