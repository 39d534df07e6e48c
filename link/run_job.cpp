/*
 * Runs one dosing job on the job thread. It probes the pump, sends the plan for each selected
 * channel, starts the run and its countdowns, then follows the pump's reply bytes. It stops
 * following on a stop request, a line failure, the run end or far limits on every selected
 * channel. The per-channel flags started_, farLimit_ and done_ record what the run saw, and the
 * end reports use them to choose statuses and messages. After a successful connect, both check
 * boxes are re-enabled and the stop request is raised whichever way the run ended.
 */
#include "run_job.h"

#include "countdown_clock.h"
#include "job_console.h"
#include "job_flags.h"

RunJob::RunJob(JobFlags& flags, JobConsole& console, const std::array<RunPlan, 2>& plans)
    : flags_(flags), console_(console), plans_(plans)
{
}

void RunJob::run(PumpPort& port)
{
    // Set before the probe and cleared on both return paths, including the early one when the pump
    // does not answer.
    flags_.runActive = true;
    PumpProtocol protocol(port);
    protocol.startConversation();
    if (!protocol.connect()) {
        reportOnBothLines(console_, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
        flags_.runActive = false;
        return;
    }
    JobCheckBoxes boxes(console_);
    // False means a plan went unacknowledged, so the run is never started, even when an earlier
    // channel's plan was accepted.
    if (transfer(protocol, boxes)) {
        protocol.startRun();
        startTimers();
        const bool lineAlive = followRun(protocol);
        stopTimers();
        if (!lineAlive) {
            reportOnBothLines(console_, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
        } else if (confirmStop(protocol)) {
            reportFarLimits();
            reportCompletion();
        }
    } else {
        reportOnBothLines(console_, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
    }
    // Both boxes are enabled, not only those this job disabled.
    boxes.enable(Channel::A);
    boxes.enable(Channel::B);
    flags_.stopRequested = true;
    flags_.runActive = false;
}

bool RunJob::transfer(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    for (Channel channel : {Channel::A, Channel::B}) {
        // Unselected channels get no plan and stay unstarted. With both channels selected, sending
        // A disables B's box, and sending B then disables A's.
        if (!isSelected(console_, channel))
            continue;
        // If B fails after A was acked, A stays marked started, but the run is abandoned.
        if (protocol.sendChannelPlan(channel, plans_[channelIndex(channel)]) != WaitOutcome::Acked)
            return false;
        started_[channelIndex(channel)] = true;
        console_.setStatus(channel, "Moving Forward");
        boxes.disable(otherChannel(channel));
    }
    return true;
}

void RunJob::startTimers()
{
    if (isSelected(console_, Channel::A))
        console_.startTimer(Channel::A);
    if (isSelected(console_, Channel::B))
        console_.startTimer(Channel::B);
}

void RunJob::stopTimers()
{
    console_.stopTimer(Channel::A);
    console_.stopTimer(Channel::B);
}

bool RunJob::followRun(PumpProtocol& protocol)
{
    // Drops bytes already received, so that they are not taken as events of this run.
    protocol.clearReceived();
    for (;;) {
        // Checked before every wait; stop() wakes the wait so the flag is seen at once.
        if (flags_.stopRequested)
            return true;
        const auto event = protocol.waitEvent();
        if (event.lineFailed)
            return false;
        actOnEvent(event.lastByte);
        // farLimitsReached reads the selection again on each event, so a box changed mid-run
        // changes which far limits must be reached.
        if (farLimitsReached() || event.lastByte == REPLY_RUN_END)
            return true;
    }
}

// A wake-up without a byte repeats the previous byte: each event acts once.
// The line has no framing, so noise can look like an event; one for a channel
// this run did not start cannot be the pump's and is dropped.
void RunJob::actOnEvent(std::uint8_t byte)
{
    // A byte with no channel, or one for a channel not started, changes nothing here. The run end
    // byte is checked by followRun itself.
    if (const auto channel = eventChannel(byte); !channel || !started_[channelIndex(*channel)])
        return;
    switch (byte) {
    case REPLY_FAR_LIMIT_A: reachFarLimit(Channel::A); break;
    case REPLY_FAR_LIMIT_B: reachFarLimit(Channel::B); break;
    case REPLY_DONE_A: complete(Channel::A); break;
    case REPLY_DONE_B: complete(Channel::B); break;
    default: break;
    }
}

void RunJob::reachFarLimit(Channel channel)
{
    bool& reached = farLimit_[channelIndex(channel)];
    // A repeated far-limit byte is ignored, so the status and timer change only once per channel.
    if (reached)
        return;
    console_.setStatus(channel, "Far Limit Reached");
    console_.stopTimer(channel);
    reached = true;
}

// The countdown goes on: only the pump's run end or a far limit stops it.
void RunJob::complete(Channel channel)
{
    bool& done = done_[channelIndex(channel)];
    if (done)
        return;
    console_.setStatus(channel, COMPLETED_TEXT);
    done = true;
}

bool RunJob::farLimitsReached() const
{
    const bool a = isSelected(console_, Channel::A);
    const bool b = isSelected(console_, Channel::B);
    // With both channels selected, both must reach their far limit. With none selected this is
    // always false, so only a stop, the run end or a line failure ends the loop.
    if (a && b)
        return farLimit_[0] && farLimit_[1];
    if (a)
        return farLimit_[0];
    if (b)
        return farLimit_[1];
    return false;
}

bool RunJob::confirmStop(PumpProtocol& protocol)
{
    // No stop request means the loop ended by run end or far limits, so there is nothing to
    // confirm.
    if (!flags_.stopRequested)
        return true;
    switch (protocol.stopRun()) {
    case WaitOutcome::Acked:
        reportOnBothLines(console_, TERMINATED_TEXT, TERMINATED_TEXT);
        return true;
    // A time-out or a line failure returns false, which skips the far-limit and completion
    // reports.
    case WaitOutcome::TimedOut:
        reportOnBothLines(console_, STOP_NOT_CONFIRMED_TEXT, STOP_NOT_CONFIRMED_MESSAGE);
        return false;
    case WaitOutcome::LineFailed:
        reportOnBothLines(console_, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
        return false;
    }
    return false;
}

void RunJob::reportFarLimits()
{
    // At most one far-limit message is shown, the combined one taking precedence.
    if (farLimit_[0] && farLimit_[1])
        console_.showMessage("Both SyringePumps are Far Limit Reached");
    else if (farLimit_[0])
        console_.showMessage("SyringePumpA Far Limit Reached");
    else if (farLimit_[1])
        console_.showMessage("SyringePumpB Far Limit Reached");
}

void RunJob::reportCompletion()
{
    // Only a channel that reported done resets its remaining time. When both are done, the
    // remaining times are reset for selected channels only. When neither is done, nothing is
    // shown.
    if (done_[0] && !done_[1]) {
        console_.setRemainingTime(Channel::A, START_UP_TIME_TEXT);
        console_.showMessage("SyringePumpA Program Completed");
    } else if (done_[0] && done_[1]) {
        if (isSelected(console_, Channel::A))
            console_.setRemainingTime(Channel::A, START_UP_TIME_TEXT);
        if (isSelected(console_, Channel::B))
            console_.setRemainingTime(Channel::B, START_UP_TIME_TEXT);
        console_.setStatus(Channel::B, COMPLETED_TEXT);
        console_.setStatus(Channel::A, COMPLETED_TEXT);
        console_.showMessage(COMPLETED_TEXT);
    } else if (!done_[0] && done_[1]) {
        console_.setRemainingTime(Channel::B, START_UP_TIME_TEXT);
        console_.showMessage("SyringePumpB Program Completed");
    }
}
