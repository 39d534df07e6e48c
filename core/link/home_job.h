#pragma once

#include "job_outcome.h"
#include "job_report.h"
#include "pump_protocol.h"

struct JobFlags;
class JobEvents;
class PumpPort;

// One homing: probe, send the home command for the selected channels, wait for
// the pump's home-done byte or a stop request, then report.
class HomeJob {
public:
    HomeJob(JobFlags& flags, JobEvents& events);

    JobOutcome run(PumpPort& port);

private:
    void startHoming(PumpProtocol& protocol, JobCheckBoxes& boxes);
    enum class Wait { Homed, Stopped, LineFailed };
    Wait waitForHome(PumpProtocol& protocol);
    JobOutcome home(PumpProtocol& protocol, JobCheckBoxes& boxes);
    JobOutcome reportStopped(PumpProtocol& protocol, JobCheckBoxes& boxes);
    JobOutcome reportHomed(JobCheckBoxes& boxes);

    JobFlags& flags_;
    JobEvents& events_;
};
