/*
 * Turns a run job's message texts into a RunOutcome, then into an exit status or a name. Each
 * message is classified on its own. The enum's declaration order ranks them, so the smallest
 * enumerator, the most serious, wins.
 */
#include "run_outcome.h"

#include <algorithm>

#include "job_report.h"

namespace {

RunOutcome outcomeOfMessage(const std::string& message)
{
    if (message == STOP_NOT_CONFIRMED_MESSAGE)
        return RunOutcome::StopNotConfirmed;
    if (message == NOT_CONNECTED_TEXT)
        return RunOutcome::NotConnected;
    if (message == TERMINATED_TEXT)
        return RunOutcome::Stopped;
    // Far limit and completion are found as substrings, the others only as whole texts. The
    // far-limit test comes first, so a message containing both counts as FarLimit.
    if (message.find("Far Limit Reached") != std::string::npos)
        return RunOutcome::FarLimit;
    if (message.find(COMPLETED_TEXT) != std::string::npos)
        return RunOutcome::Completed;
    return RunOutcome::Ended;
}

} // namespace

RunOutcome outcomeOf(const std::vector<std::string>& messages)
{
    RunOutcome outcome = RunOutcome::Ended;
    bool any = false;
    for (const std::string& message : messages) {
        const RunOutcome next = outcomeOfMessage(message);
        // The first message sets the outcome outright, and later ones keep the smaller enumerator.
        // For example, Completed then Stopped gives Stopped. With no messages the result is Ended.
        outcome = any ? std::min(outcome, next) : next;
        any = true;
    }
    return outcome;
}

int exitStatus(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return 0;
    case RunOutcome::Stopped:
    case RunOutcome::FarLimit:
    case RunOutcome::Ended: return 1;
    case RunOutcome::NotConnected: return 3;
    case RunOutcome::StopNotConfirmed: return 4;
    }
    // Reached only for a value outside the listed enumerators.
    return 1;
}

const char* outcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return "completed";
    case RunOutcome::Stopped: return "stopped";
    case RunOutcome::FarLimit: return "far limit";
    case RunOutcome::Ended: return "ended";
    case RunOutcome::NotConnected: return "not connected";
    case RunOutcome::StopNotConfirmed: return "stop not confirmed";
    }
    return "ended";
}
