/*
 * Wraps a job's own steps in the start and end that every job shares. The active flag is cleared
 * on both return paths. The check boxes and the stop request are restored after the steps,
 * whatever outcome the steps return.
 */
#include "job_frame.h"

#include "job_flags.h"

JobFrame::JobFrame(JobFlags& flags, std::atomic<bool>& active, JobConsole& console)
    : flags_(flags), active_(active), console_(console)
{
}

JobOutcome JobFrame::run(PumpPort& port, const Steps& steps)
{
    active_ = true;
    PumpProtocol protocol(port);
    protocol.startConversation();
    if (!protocol.connect()) {
        reportOnBothLines(console_, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
        active_ = false;
        return JobOutcome::NotConnected;
    }
    JobCheckBoxes boxes(console_);
    const JobOutcome outcome = steps(protocol, boxes);
    boxes.enableRemaining();
    flags_.stopRequested = true;
    active_ = false;
    return outcome;
}

JobOutcome reportUnacknowledged(JobConsole& console, WaitOutcome wait, bool stopping)
{
    // A time-out counts as "Stop not confirmed" only while stopping. Any other failed wait reports
    // not connected, and only LineFailed is kept apart in the outcome.
    if (wait == WaitOutcome::TimedOut && stopping) {
        reportOnBothLines(console, STOP_NOT_CONFIRMED_TEXT, STOP_NOT_CONFIRMED_MESSAGE);
        return JobOutcome::StopNotConfirmed;
    }
    reportOnBothLines(console, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
    return wait == WaitOutcome::LineFailed ? JobOutcome::LineFailed : JobOutcome::NotConnected;
}
