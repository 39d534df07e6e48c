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
// enables the check boxes those steps left disabled, raises the stop request
// and clears the active flag, whichever way the steps ended.
class JobFrame {
public:
    using Steps = std::function<JobOutcome(PumpProtocol& protocol, JobCheckBoxes& boxes)>;

    JobFrame(JobFlags& flags, std::atomic<bool>& active, JobConsole& console);

    JobOutcome run(PumpPort& port, const Steps& steps);

private:
    JobFlags& flags_;
    std::atomic<bool>& active_;
    JobConsole& console_;
};

// The job outcome, the status lines and the message of a wait that did not get
// its acknowledgement: "Device not connected" (no answer, or the line failed) or
// "Stop not confirmed" for a stop.
JobOutcome reportUnacknowledged(JobConsole& console, WaitOutcome wait, bool stopping);
