#pragma once

#include <atomic>
#include <functional>

#include "job_outcome.h"
#include "job_report.h"
#include "pump_protocol.h"

struct JobFlags;
class PumpPort;

// The start and the end that every job shares. It marks the job active, drops
// the input left from before, probes the pump and, without an answer, reports
// "Device not connected" and ends. Otherwise it runs the job's own steps, then
// enables the check boxes those steps left disabled and raises the stop
// request, whichever way the steps ended. Last it tells that the job is
// finished: whoever hears it clears the active flag once it has taken in the
// job's end, so that a new job never starts before the old one's end is told.
// The steps tell the job's end themselves, with its motion.
class JobFrame {
public:
    using Steps = std::function<JobOutcome(PumpProtocol& protocol, JobCheckBoxes& boxes)>;

    JobFrame(JobFlags& flags, std::atomic<bool>& active, JobEvents& events);

    JobOutcome run(PumpPort& port, const Steps& steps);

private:
    JobFlags& flags_;
    std::atomic<bool>& active_;
    JobEvents& events_;
};

// The end of a job whose wait did not get its acknowledgement: "Device not
// connected" (no answer, or the line failed) or "Stop not confirmed" for a
// stop, with the motion known so far.
JobOutcome reportUnacknowledged(JobEvents& events, WaitOutcome wait, bool stopping, const RunMotion& motion = {});
