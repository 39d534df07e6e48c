/*
 * Maps each outcome to a lowercase name; Terminated is named "stopped".
 */
#include "job_outcome.h"

const char* jobOutcomeName(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Completed: return "completed";
    case JobOutcome::FarLimit: return "far limit";
    case JobOutcome::Ended: return "ended";
    case JobOutcome::Terminated: return "stopped";
    case JobOutcome::NotConnected: return "not connected";
    case JobOutcome::LineFailed: return "line failed";
    case JobOutcome::StopNotConfirmed: return "stop not confirmed";
    }
    // Reached only by a value outside the enumerators, which falls back to "ended".
    return "ended";
}
