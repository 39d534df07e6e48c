/*
 * Writes status lines and messages to the console and remembers which channel boxes a job
 * disabled, so that enableRemaining re-enables just those.
 */
#include "job_report.h"

void reportOnBothLines(JobConsole& console, const std::string& status, const std::string& message)
{
    // The statuses are set before showMessage, which blocks until the message is dismissed.
    console.setStatus(Channel::B, status);
    console.setStatus(Channel::A, status);
    console.showMessage(message);
}

void JobCheckBoxes::disable(Channel channel)
{
    console_.enableCheckBox(channel, false);
    disabled_[channelIndex(channel)] = true;
}

void JobCheckBoxes::enable(Channel channel)
{
    console_.enableCheckBox(channel, true);
    disabled_[channelIndex(channel)] = false;
}

void JobCheckBoxes::enableRemaining()
{
    for (Channel channel : {Channel::A, Channel::B})
        if (disabled_[channelIndex(channel)])
            enable(channel);
}
