/*
 * Maps how a job or a sequence ended to pump-run's process exit status.
 */
#include "exit_status.h"

int exitStatus(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Completed: return 0;
    case JobOutcome::Terminated:
    case JobOutcome::FarLimit:
    case JobOutcome::Ended: return 1;
    case JobOutcome::NotConnected:
    case JobOutcome::LineFailed: return 3;
    case JobOutcome::StopNotConfirmed: return 4;
    }
    return 1;
}

int sequenceExitStatus(const std::string& outcome)
{
    if (outcome == "completed")
        return 0;
    if (outcome == "device not connected")
        return 3;
    if (outcome == "stop not confirmed")
        return 4;
    // Any other outcome word gives 1, as for a stopped run.
    return 1;
}
