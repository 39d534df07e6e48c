#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job_flags.h"
#include "job_runner.h"
#include "job_thread.h"
#include "recording_events.h"
#include "run_plan.h"

enum class Job { Run, Home };

// Plan A runs 36 s at 4000 steps/s, plan B 10 s at 250 steps/s.
inline const std::array<RunPlan, 2> RIG_PLANS = {RunPlan{500, 8, 36}, RunPlan{1000, 64, 10}};

// Recorded job events and a job runner on a link (a JobThread over a port, or
// a SerialLink), as a session wires them: RUN and HOME clear the stop request
// first, STOP and check-box changes go through the runner.
template <class Link>
struct BasicJobRig {
    template <class... LinkArgs>
    explicit BasicJobRig(int selectedA, int selectedB, LinkArgs&&... linkArgs)
        : link(std::forward<LinkArgs>(linkArgs)...)
    {
        events.select(Channel::A, selectedA);
        events.select(Channel::B, selectedB);
        events.watch(flags);
    }

    // Runs one job and returns once it has ended, with the calls it made; how
    // it ended is in `outcome`.
    std::vector<std::string> runJob(Job job, const std::array<RunPlan, 2>& plans = RIG_PLANS)
    {
        const auto before = events.calls().size();
        outcome.reset();
        const auto ended = [this](const JobResult& r) { outcome = r.outcome; };
        flags.stopRequested = false;
        if (job == Job::Run)
            runner.startRunJob(plans, ended);
        else
            runner.startHomeJob(ended);
        link.waitUntilIdle();
        const auto calls = events.calls();
        return std::vector<std::string>(calls.begin() + std::ptrdiff_t(before), calls.end());
    }
    std::vector<std::string> run(const std::array<RunPlan, 2>& plans) { return runJob(Job::Run, plans); }
    std::vector<std::string> home() { return runJob(Job::Home); }

    std::function<void()> stopPress()
    {
        return [this] { runner.stop(); };
    }
    std::function<void()> deselect(Channel channel)
    {
        return [this, channel] {
            events.select(channel, 0);
            runner.selectionChanged();
        };
    }

    JobFlags flags;
    RecordingEvents events;
    Link link; // after what its jobs use, so that it ends first
    JobRunner runner{flags, events, link};
    std::optional<JobOutcome> outcome; // of the last job runJob ran
};

// Jobs on a job thread over a port of the test's own (scripted or simulated).
struct JobRig : BasicJobRig<JobThread> {
    JobRig(PumpPort& port, int selectedA, int selectedB) : BasicJobRig(selectedA, selectedB, port) {}
};
