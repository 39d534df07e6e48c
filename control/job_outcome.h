#pragma once

#include <string>
#include <vector>

#include "console_observer.h"

// How a job ended, as the job_ended event names it: "completed", "far_limit",
// "stopped", "stop_not_confirmed", "not_connected", or "ended" for a run that
// the pump ended without a message. Until the jobs report their outcome
// themselves, it is read from the messages the job showed.
std::string jobOutcome(const std::vector<std::string>& jobMessages);

const char* jobName(JobKind kind);
