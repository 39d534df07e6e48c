#pragma once

#include <array>
#include <optional>

#include "job_outcome.h"
#include "job_report.h"
#include "job_result.h"
#include "pump_protocol.h"
#include "run_plan.h"

struct JobFlags;
class JobEvents;
class PumpPort;

// One run: probe, send the selected channels' plans, start, follow the pump's
// events to the end, then report. The plans are the job's own copies.
class RunJob {
public:
    RunJob(JobFlags& flags, JobEvents& events, const std::array<RunPlan, 2>& plans);

    // How the run ended and how long each started channel moved.
    JobResult run(PumpPort& port);

private:
    JobOutcome runPlans(PumpProtocol& protocol, JobCheckBoxes& boxes);
    WaitOutcome transfer(PumpProtocol& protocol, JobCheckBoxes& boxes);
    JobOutcome startAndFollow(PumpProtocol& protocol);
    void startTimers();
    void stopTimers(PumpPort::TimePoint at);
    // False when the line failed while the run was followed.
    bool followRun(PumpProtocol& protocol);
    JobOutcome report(PumpProtocol& protocol);
    void actOnEvent(std::uint8_t byte, PumpPort::TimePoint at);
    void reachFarLimit(Channel channel, PumpPort::TimePoint at);
    void complete(Channel channel, PumpPort::TimePoint at);
    bool farLimitsReached() const;
    // Nothing without a stop request; Terminated once the pump confirmed the
    // stop (both status lines say so); otherwise how the run ended, reported
    // whole.
    std::optional<JobOutcome> confirmStop(PumpProtocol& protocol);
    void reportFarLimits();
    void reportCompletion();

    JobFlags& flags_;
    JobEvents& events_;
    std::array<RunPlan, 2> plans_;
    std::array<bool, 2> started_{};
    std::array<bool, 2> farLimit_{};
    std::array<bool, 2> done_{};
    RunMotionClock motion_;
};
