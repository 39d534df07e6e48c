/*
 * Records a run job as it happens. Status and message calls append events in arrival order, while
 * timer calls keep each channel's countdown state for the live line. messages() returns only the
 * events that have no channel.
 */
#include "run_timeline.h"

void RunTimeline::timerStarted(Channel channel, const RunMoment& at)
{
    Countdown& countdown = countdowns_[channelIndex(channel)];
    countdown.counting = true;
    // Only the first start is kept, so a countdown that stops and restarts still reports when it
    // first began.
    if (!countdown.start)
        countdown.start = at;
}

// The stop moment is ignored; only whether the countdown runs is kept.
void RunTimeline::timerStopped(Channel channel, const RunMoment&)
{
    countdowns_[channelIndex(channel)].counting = false;
}

void RunTimeline::statusChanged(Channel channel, const std::string& text, const RunMoment& at)
{
    events_.push_back({at, channel, text});
}

void RunTimeline::messageShown(const std::string& text, const RunMoment& at)
{
    events_.push_back({at, std::nullopt, text});
}

std::vector<std::string> RunTimeline::messages() const
{
    std::vector<std::string> texts;
    for (const RunEvent& event : events_)
        if (!event.channel)
            texts.push_back(event.text);
    return texts;
}

bool RunTimeline::counting(Channel channel) const
{
    return countdowns_[channelIndex(channel)].counting;
}

std::optional<RunMoment> RunTimeline::startOf(Channel channel) const
{
    return countdowns_[channelIndex(channel)].start;
}
