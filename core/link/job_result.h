#pragma once

#include "job_outcome.h"
#include "run_motion.h"

// How a job ended and, for a run, how long each started channel moved: the
// one place the record, the end-of-run line and the history take both from.
struct JobResult {
    JobOutcome outcome = JobOutcome::Ended;
    RunMotion moved;  // empty for a homing and for a run that never started
};
