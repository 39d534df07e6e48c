/*
 * Maps each job outcome to pump-run's exit status; a value outside the named outcomes falls
 * through to 1.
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
