/*
 * Runs one homing inside the shared job frame: the frame probes the pump and finishes the job,
 * while home starts the homing for the selected channels, waits, and reports one of three ends.
 * The selection is read again when a stop is reported, so that report follows the selection at
 * that moment.
 */
#include "home_job.h"

#include "job_events.h"
#include "job_flags.h"
#include "job_frame.h"

namespace {
constexpr const char* MOVING_RETURN_TEXT = "Moving Return";
constexpr const char* READY_TEXT = "Ready";
}

HomeJob::HomeJob(JobFlags& flags, JobEvents& events) : flags_(flags), events_(events)
{
}

JobOutcome HomeJob::run(PumpPort& port)
{
    // The frame sets homeActive and later tells jobFinished; the lambda captures this, and the
    // frame runs it before run returns.
    return JobFrame(flags_, flags_.homeActive, events_)
        .run(port, [this](PumpProtocol& protocol, JobCheckBoxes& boxes) { return home(protocol, boxes); });
}

JobOutcome HomeJob::home(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    startHoming(protocol, boxes);
    switch (waitForHome(protocol)) {
    case Wait::Homed: return reportHomed(boxes);
    case Wait::Stopped: return reportStopped(protocol, boxes);
    case Wait::LineFailed: break;
    }
    // Only the line-failed case gets here; stopping is false, so the outcome is LineFailed.
    return reportUnacknowledged(events_, WaitOutcome::LineFailed, false);
}

void HomeJob::startHoming(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    const bool a = isSelected(events_, Channel::A);
    const bool b = isSelected(events_, Channel::B);
    // With no channel selected, no command is sent and no box is disabled; the wait then lasts
    // until a stop or a line failure.
    if (a && b) {
        protocol.startHome(HomeTarget::Both);
        events_.status(Channel::A, MOVING_RETURN_TEXT);
        events_.status(Channel::B, MOVING_RETURN_TEXT);
        boxes.disable(Channel::A);
        boxes.disable(Channel::B);
    } else if (a) {
        protocol.startHome(HomeTarget::A);
        events_.status(Channel::A, MOVING_RETURN_TEXT);
        events_.status(Channel::B, READY_TEXT);
        boxes.disable(Channel::A);
    } else if (b) {
        protocol.startHome(HomeTarget::B);
        events_.status(Channel::B, MOVING_RETURN_TEXT);
        events_.status(Channel::A, READY_TEXT);
        boxes.disable(Channel::B);
    }
}

HomeJob::Wait HomeJob::waitForHome(PumpProtocol& protocol)
{
    // Clears what the protocol has received so far; only events that come after this are checked
    // for the home-done byte.
    protocol.clearReceived();
    for (;;) {
        if (flags_.stopRequested)
            return Wait::Stopped;
        const auto event = protocol.waitEvent();
        if (event.lineFailed)
            return Wait::LineFailed;
        // A stop raised while the reply arrived still wins: the pump is told to stop homing
        // instead of the job being reported as completed.
        if (event.lastByte == REPLY_HOME_DONE)
            return flags_.stopRequested ? Wait::Stopped : Wait::Homed;
    }
}

JobOutcome HomeJob::reportStopped(PumpProtocol& protocol, JobCheckBoxes& boxes)
{
    // An unacknowledged stop ends here without enabling any box; the frame's enableRemaining
    // enables what this job disabled.
    if (const WaitOutcome stopped = protocol.stopHome(); stopped != WaitOutcome::Acked)
        return reportUnacknowledged(events_, stopped, true);
    const bool a = isSelected(events_, Channel::A);
    const bool b = isSelected(events_, Channel::B);
    if (a && b) {
        events_.status(Channel::A, TERMINATED_TEXT);
        events_.status(Channel::B, TERMINATED_TEXT);
        boxes.enable(Channel::A);
        boxes.enable(Channel::B);
    } else if (a) {
        events_.status(Channel::A, TERMINATED_TEXT);
        events_.status(Channel::B, READY_TEXT);
        boxes.enable(Channel::A);
    } else if (b) {
        events_.status(Channel::B, TERMINATED_TEXT);
        events_.status(Channel::A, READY_TEXT);
        boxes.enable(Channel::B);
    }
    events_.jobEnded({JobOutcome::Terminated, {}});
    events_.message(TERMINATED_TEXT);
    return JobOutcome::Terminated;
}

JobOutcome HomeJob::reportHomed(JobCheckBoxes& boxes)
{
    // Both channels are reported as completed, whichever were selected.
    events_.status(Channel::A, COMPLETED_TEXT);
    events_.status(Channel::B, COMPLETED_TEXT);
    boxes.enable(Channel::A);
    boxes.enable(Channel::B);
    events_.jobEnded({JobOutcome::Completed, {}});
    events_.message(COMPLETED_TEXT);
    return JobOutcome::Completed;
}
