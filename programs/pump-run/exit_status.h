#pragma once

#include <string>

#include "job_outcome.h"

// pump-run's exit status for how its run job ended: 0 completed; 1 stopped, far
// limit or ended early; 3 not connected or the line failed; 4 stop not confirmed.
int exitStatus(JobOutcome outcome);

// The same for how a sequence ended, by its outcome word ("completed",
// "stopped", "far limit", "device not connected", "stop not confirmed").
int sequenceExitStatus(const std::string& outcome);

// A refused program, which starts no job.
inline constexpr int REFUSED_EXIT_STATUS = 2;
