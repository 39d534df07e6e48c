#include "run_timeline.h"

#include "job_report.h"

namespace {
constexpr const char* FAR_LIMIT_TEXT = "Far Limit Reached";
}

void RunTimeline::timerStarted(Channel channel, const RunMoment& at)
{
    Motion& motion = motions_[channelIndex(channel)];
    motion.counting = true;
    if (!motion.start)
        motion.start = at;
}

// The run job stops both countdowns when its event loop ends: the run's end,
// unless a stop is still to be confirmed or the line failed.
void RunTimeline::timerStopped(Channel channel, const RunMoment& at)
{
    Motion& motion = motions_[channelIndex(channel)];
    motion.counting = false;
    if (motion.start && !motion.end && !motion.runEnd)
        motion.runEnd = at;
}

void RunTimeline::statusChanged(Channel channel, const std::string& text, const RunMoment& at)
{
    events_.push_back({at, channel, text});
    Motion& motion = motions_[channelIndex(channel)];
    if (text == FAR_LIMIT_TEXT || text == COMPLETED_TEXT) {
        if (motion.start && !motion.end && !motion.runEnd)
            motion.end = at;
    } else if (text == TERMINATED_TEXT) {
        endOpenMotions(at, false);
    } else if (text == NOT_CONNECTED_TEXT || text == STOP_NOT_CONFIRMED_TEXT) {
        endOpenMotions(at, true);
    }
}

void RunTimeline::messageShown(const std::string& text, const RunMoment& at)
{
    events_.push_back({at, std::nullopt, text});
}

// A confirmed stop or a failure ends every channel that was still moving when
// the event loop ended, and the channels whose countdown still runs.
void RunTimeline::endOpenMotions(const RunMoment& at, bool lowerBound)
{
    for (Motion& motion : motions_) {
        if (!motion.start || motion.end)
            continue;
        motion.end = at;
        motion.lowerBound = lowerBound;
    }
}

std::vector<std::string> RunTimeline::messages() const
{
    std::vector<std::string> texts;
    for (const RunEvent& event : events_)
        if (!event.channel)
            texts.push_back(event.text);
    return texts;
}

std::optional<RunTimeline::Span> RunTimeline::moving(Channel channel) const
{
    const Motion& motion = motions_[channelIndex(channel)];
    if (!motion.start)
        return std::nullopt;
    const std::optional<RunMoment>& end = motion.end ? motion.end : motion.runEnd;
    if (!end)
        return std::nullopt;
    return Span{*motion.start, *end, motion.lowerBound};
}

bool RunTimeline::counting(Channel channel) const
{
    return motions_[channelIndex(channel)].counting;
}

std::optional<RunMoment> RunTimeline::startOf(Channel channel) const
{
    return motions_[channelIndex(channel)].start;
}
