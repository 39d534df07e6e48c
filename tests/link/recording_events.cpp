/*
 * Turns each recorded JobEvents call into a text line kept with its steady-clock time in calls_
 * and times_, and also in withEnd_. jobEnded stores the result and adds an "ended" line to
 * withEnd_ only, so calls_ and times_ stay index-aligned while withEnd_ shows where the end fell
 * among the other calls. One mutex guards all lists, which are read back as copies.
 */
#include "recording_events.h"

#include <algorithm>
#include <thread>

namespace {
std::string name(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}
}

void RecordingEvents::record(std::string call)
{
    std::lock_guard lock(mutex_);
    withEnd_.push_back(call);
    calls_.push_back(std::move(call));
    times_.push_back(std::chrono::steady_clock::now());
}

void RecordingEvents::status(Channel channel, const std::string& text)
{
    record("status " + name(channel) + " " + text);
}

void RecordingEvents::remainingTime(Channel channel, const std::string& text)
{
    record("time " + name(channel) + " " + text);
}

void RecordingEvents::checkBox(Channel channel, bool enabled)
{
    record("box " + name(channel) + (enabled ? " on" : " off"));
}

void RecordingEvents::moving(Channel channel)
{
    record("timer " + name(channel) + " start");
}

// The moved time is not kept; only the stop itself becomes a line.
void RecordingEvents::stopped(Channel channel, std::optional<std::int64_t>)
{
    record("timer " + name(channel) + " stop");
}

void RecordingEvents::message(const std::string& text)
{
    record("message " + text);
}

void RecordingEvents::jobEnded(const JobResult& result)
{
    std::lock_guard lock(mutex_);
    ended_ = result;
    // Not added to calls_ or times_, so waitForCall never matches an end line.
    withEnd_.push_back(std::string("ended ") + jobOutcomeName(result.outcome));
}

void RecordingEvents::jobFinished()
{
    // Without a prior watch() this last step changes nothing.
    if (!flags_)
        return;
    flags_->runActive = false;
    flags_->homeActive = false;
}

std::vector<std::string> RecordingEvents::callsWithEnd() const
{
    std::lock_guard lock(mutex_);
    return withEnd_;
}

std::optional<JobResult> RecordingEvents::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool RecordingEvents::waitForCall(const std::string& call, std::chrono::milliseconds limit) const
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        {
            const std::lock_guard lock(mutex_);
            if (std::find(calls_.begin(), calls_.end(), call) != calls_.end())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::string> RecordingEvents::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::chrono::steady_clock::time_point> RecordingEvents::times() const
{
    std::lock_guard lock(mutex_);
    return times_;
}
