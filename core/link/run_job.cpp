#include "run_job.h"

#include "countdown_clock.h"
#include "job_events.h"
#include "job_flags.h"
#include "job_frame.h"

RunJob::RunJob(JobFlags& flags, JobEvents& events, const std::array<RunPlan, 2>& plans)
    : flags_(flags), events_(events), plans_(plans)
{
}

JobResult RunJob::run(PumpPort& port)
{
    const JobOutcome outcome = JobFrame(flags_, flags_.runActive, events_)
        .run(port, [this](PumpProtocol& protocol, JobCheckBoxes& boxes) { return runPlans(protocol, boxes); });
    return {outcome, motion_.motion()};
}

// A run enables both check boxes as it ends, whichever it disabled.
JobOutcome RunJob::runPlans(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    const WaitOutcome transferred = transfer(protocol, boxes);
    const JobOutcome outcome = transferred == WaitOutcome::Acked
        ? startAndFollow(protocol)
        : reportUnacknowledged(events_, transferred, false, motion_.motion());
    boxes.enable(Channel::A);
    boxes.enable(Channel::B);
    return outcome;
}

JobOutcome RunJob::startAndFollow(PumpProtocol& protocol)
{
    // The start's send begins the motion. Its time is taken just before the
    // send, as the stop's is: the pump cannot move before it, however long the
    // machine keeps this thread from running after the write.
    const auto sent = protocol.now();
    protocol.startRun();
    motion_.started(started_, {plans_[0].durationSeconds, plans_[1].durationSeconds}, sent);
    startTimers();
    const bool lineAlive = followRun(protocol);
    stopTimers(protocol.now());
    if (lineAlive)
        return report(protocol);
    motion_.lineLost();
    return reportUnacknowledged(events_, WaitOutcome::LineFailed, false, motion_.motion());
}

WaitOutcome RunJob::transfer(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    for (Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(events_, channel))
            continue;
        if (const WaitOutcome sent = protocol.sendChannelPlan(channel, plans_[channelIndex(channel)]);
            sent != WaitOutcome::Acked)
            return sent;
        started_[channelIndex(channel)] = true;
        events_.status(channel, "Moving Forward");
        boxes.disable(otherChannel(channel));
    }
    return WaitOutcome::Acked;
}

// The outcome is known once the stop is confirmed: it is told before the stop,
// the far limits and the completions each show their message. A confirmed stop
// outranks a far limit, a far limit a completion.
JobOutcome RunJob::report(PumpProtocol& protocol)
{
    const auto stop = confirmStop(protocol);
    if (stop && *stop != JobOutcome::Terminated)
        return *stop;
    JobOutcome outcome = JobOutcome::Ended;
    if (stop)
        outcome = *stop;
    else if (farLimit_[0] || farLimit_[1])
        outcome = JobOutcome::FarLimit;
    else if (done_[0] || done_[1])
        outcome = JobOutcome::Completed;
    events_.jobEnded({outcome, motion_.motion()});
    if (stop)
        events_.message(TERMINATED_TEXT);
    reportFarLimits();
    reportCompletion();
    return outcome;
}

void RunJob::startTimers()
{
    if (isSelected(events_, Channel::A))
        events_.moving(Channel::A);
    if (isSelected(events_, Channel::B))
        events_.moving(Channel::B);
}

void RunJob::stopTimers(PumpPort::TimePoint at)
{
    for (Channel channel : {Channel::A, Channel::B})
        events_.stopped(channel, motion_.movedMs(channel, at));
}

bool RunJob::followRun(PumpProtocol& protocol)
{
    protocol.clearReceived();
    for (;;) {
        if (flags_.stopRequested)
            return true;
        const auto event = protocol.waitEvent();
        if (event.lineFailed)
            return false;
        const auto at = protocol.now();
        if (event.fresh)
            motion_.heard(at);
        actOnEvent(event.lastByte, at);
        if (event.lastByte == REPLY_RUN_END)
            motion_.allEnded(at);
        if (farLimitsReached() || event.lastByte == REPLY_RUN_END)
            return true;
    }
}

// A wake-up without a byte repeats the previous byte: each event acts once.
// The line has no framing, so noise can look like an event; one for a channel
// this run did not start cannot be the pump's and is dropped.
void RunJob::actOnEvent(std::uint8_t byte, PumpPort::TimePoint at)
{
    if (const auto channel = eventChannel(byte); !channel || !started_[channelIndex(*channel)])
        return;
    switch (byte) {
    case REPLY_FAR_LIMIT_A: reachFarLimit(Channel::A, at); break;
    case REPLY_FAR_LIMIT_B: reachFarLimit(Channel::B, at); break;
    case REPLY_DONE_A: complete(Channel::A, at); break;
    case REPLY_DONE_B: complete(Channel::B, at); break;
    default: break;
    }
}

void RunJob::reachFarLimit(Channel channel, PumpPort::TimePoint at)
{
    motion_.ended(channel, at);
    bool& reached = farLimit_[channelIndex(channel)];
    if (reached)
        return;
    events_.status(channel, "Far Limit Reached");
    events_.stopped(channel, motion_.movedMs(channel, at));
    reached = true;
}

// The countdown goes on: only the pump's run end or a far limit stops it.
void RunJob::complete(Channel channel, PumpPort::TimePoint at)
{
    motion_.ended(channel, at);
    bool& done = done_[channelIndex(channel)];
    if (done)
        return;
    events_.status(channel, COMPLETED_TEXT);
    done = true;
}

bool RunJob::farLimitsReached() const
{
    const bool a = isSelected(events_, Channel::A);
    const bool b = isSelected(events_, Channel::B);
    if (a && b)
        return farLimit_[0] && farLimit_[1];
    if (a)
        return farLimit_[0];
    if (b)
        return farLimit_[1];
    return false;
}

std::optional<JobOutcome> RunJob::confirmStop(PumpProtocol& protocol)
{
    if (!flags_.stopRequested)
        return std::nullopt;
    // The STOP's send ends the motion; the wait for its acknowledgement does not count.
    const auto sent = protocol.now();
    const WaitOutcome stopped = protocol.stopRun();
    if (stopped == WaitOutcome::Acked)
        motion_.allEnded(sent);
    else if (stopped == WaitOutcome::TimedOut)
        motion_.lostAt(sent);
    else
        motion_.lineLost();
    if (stopped != WaitOutcome::Acked)
        return reportUnacknowledged(events_, stopped, true, motion_.motion());
    statusOnBothLines(events_, TERMINATED_TEXT);
    return JobOutcome::Terminated;
}

void RunJob::reportFarLimits()
{
    if (farLimit_[0] && farLimit_[1])
        events_.message("Both SyringePumps are Far Limit Reached");
    else if (farLimit_[0])
        events_.message("SyringePumpA Far Limit Reached");
    else if (farLimit_[1])
        events_.message("SyringePumpB Far Limit Reached");
}

void RunJob::reportCompletion()
{
    if (done_[0] && !done_[1]) {
        events_.remainingTime(Channel::A, START_UP_TIME_TEXT);
        events_.message("SyringePumpA Program Completed");
    } else if (done_[0] && done_[1]) {
        if (isSelected(events_, Channel::A))
            events_.remainingTime(Channel::A, START_UP_TIME_TEXT);
        if (isSelected(events_, Channel::B))
            events_.remainingTime(Channel::B, START_UP_TIME_TEXT);
        events_.status(Channel::B, COMPLETED_TEXT);
        events_.status(Channel::A, COMPLETED_TEXT);
        events_.message(COMPLETED_TEXT);
    } else if (!done_[0] && done_[1]) {
        events_.remainingTime(Channel::B, START_UP_TIME_TEXT);
        events_.message("SyringePumpB Program Completed");
    }
}
