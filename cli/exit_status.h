#pragma once

#include "job_outcome.h"

// pump-run's exit status for how its run job ended: 0 completed; 1 stopped, far
// limit or ended early; 3 not connected or the line failed; 4 stop not confirmed.
int exitStatus(JobOutcome outcome);

// A refused program, which starts no job.
inline constexpr int REFUSED_EXIT_STATUS = 2;
