/*
 * Wraps each job's steps in the shared probe and cleanup, and maps a failed acknowledgement to its
 * outcome and its end texts.
 */
#include "job_frame.h"

#include "job_flags.h"

JobFrame::JobFrame(JobFlags& flags, std::atomic<bool>& active, JobEvents& events)
    : flags_(flags), active_(active), events_(events)
{
}

JobOutcome JobFrame::run(PumpPort& port, const Steps& steps)
{
    active_ = true;
    PumpProtocol protocol(port);
    protocol.startConversation();
    if (!protocol.connect()) {
        endOnBothLines(events_, {JobOutcome::NotConnected, {}}, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
        // Without an answer to the probe the steps never run, so no box has been disabled and none
        // needs enabling.
        events_.jobFinished();
        return JobOutcome::NotConnected;
    }
    JobCheckBoxes boxes(events_);
    const JobOutcome outcome = steps(protocol, boxes);
    boxes.enableRemaining();
    flags_.stopRequested = true;
    events_.jobFinished();
    return outcome;
}

JobOutcome reportUnacknowledged(JobEvents& events, WaitOutcome wait, bool stopping, const RunMotion& motion)
{
    if (wait == WaitOutcome::TimedOut && stopping) {
        endOnBothLines(events, {JobOutcome::StopNotConfirmed, motion}, STOP_NOT_CONFIRMED_TEXT,
                       STOP_NOT_CONFIRMED_MESSAGE);
        return JobOutcome::StopNotConfirmed;
    }
    // Example: a TimedOut wait while not stopping becomes NotConnected; a LineFailed wait stays
    // LineFailed even while stopping.
    const JobOutcome outcome = wait == WaitOutcome::LineFailed ? JobOutcome::LineFailed : JobOutcome::NotConnected;
    endOnBothLines(events, {outcome, motion}, NOT_CONNECTED_TEXT, NOT_CONNECTED_TEXT);
    return outcome;
}
