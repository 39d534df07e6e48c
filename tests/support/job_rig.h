#pragma once

#include <array>
#include <functional>

#include "job_flags.h"
#include "job_runner.h"
#include "recording_console.h"
#include "run_plan.h"
#include "job_thread.h"

enum class Job { Run, Home };

// Plan A runs 36 s at 4000 steps/s, plan B 10 s at 250 steps/s.
inline const std::array<RunPlan, 2> RIG_PLANS = {RunPlan{500, 8, 36}, RunPlan{1000, 64, 10}};

// A recording console and a job runner on a worker thread over one port, as
// the console wires them: STOP and check-box changes go through the runner.
struct JobRig {
    JobRig(PumpPort& port, int selectedA, int selectedB) : thread(port)
    {
        console.select(Channel::A, selectedA);
        console.select(Channel::B, selectedB);
    }

    // Runs one job and returns once it has ended. RUN and HOME clear the stop
    // request first.
    void runJob(Job job, const std::array<RunPlan, 2>& plans = RIG_PLANS)
    {
        flags.stopRequested = false;
        if (job == Job::Run)
            runner.startRunJob(plans);
        else
            runner.startHomeJob();
        thread.waitUntilIdle();
    }
    std::function<void()> stopPress()
    {
        return [this] { runner.stop(); };
    }
    std::function<void()> deselect(Channel channel)
    {
        return [this, channel] {
            console.select(channel, 0);
            runner.selectionChanged();
        };
    }

    JobFlags flags;
    RecordingConsole console;
    JobThread thread;
    JobRunner runner{flags, console, thread};
};
