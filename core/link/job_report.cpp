/*
 * Writes a job's end to both status lines and tracks which check boxes the job disabled, so that
 * they can be enabled again.
 */
#include "job_report.h"

void statusOnBothLines(JobEvents& events, const std::string& status)
{
    events.status(Channel::B, status);
    events.status(Channel::A, status);
}

void endOnBothLines(JobEvents& events, const JobResult& result, const std::string& status, const std::string& message)
{
    statusOnBothLines(events, status);
    events.jobEnded(result);
    events.message(message);
}

void JobCheckBoxes::disable(Channel channel)
{
    events_.checkBox(channel, false);
    // A second disable leaves the flag set, so one enable clears it.
    disabled_[channelIndex(channel)] = true;
}

void JobCheckBoxes::enable(Channel channel)
{
    events_.checkBox(channel, true);
    disabled_[channelIndex(channel)] = false;
}

void JobCheckBoxes::enableRemaining()
{
    for (Channel channel : {Channel::A, Channel::B})
        if (disabled_[channelIndex(channel)])
            enable(channel);
}
