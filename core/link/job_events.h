#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "channel.h"
#include "job_result.h"
#include "run_plan.h"

enum class JobKind { Run, Home };

// Everything a job tells, in the order it happens: the one stream that the
// session turns into what every view shows and the run history records. The
// runner tells a job's start on the thread that starts it; the job tells the
// rest from its own thread.
class JobEvents {
public:
    virtual ~JobEvents() = default;

    // Before the job thread can see the job. A homing has no plans.
    virtual void jobStarted(JobKind kind, const std::array<RunPlan, 2>* plans) = 0;
    // The channel's status line.
    virtual void status(Channel channel, const std::string& text) = 0;
    // The channel's remaining-time field.
    virtual void remainingTime(Channel channel, const std::string& text) = 0;
    // The channel's check box.
    virtual void checkBox(Channel channel, bool enabled) = 0;
    // The channel's countdown starts: it moves from the start command's send.
    virtual void moving(Channel channel) = 0;
    // The channel's countdown stops, with how long it moved, where the job
    // started it.
    virtual void stopped(Channel channel, std::optional<std::int64_t> movedMs) = 0;
    // The job's outcome is known: told once, before the first message.
    virtual void jobEnded(const JobResult& result) = 0;
    // A message for the operator. Returns once it is dismissed where the job
    // waits on its messages, at once where it does not.
    virtual void message(const std::string& text) = 0;
    // The job's last step: the listener clears the job's active flag once it
    // has taken in everything the job told before.
    virtual void jobFinished() = 0;
    // The channel record's `selected`, as the session holds it now.
    virtual int selected(Channel channel) const = 0;
};
