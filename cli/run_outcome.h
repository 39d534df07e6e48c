#pragma once

#include <string>
#include <vector>

// How a run job ended, from the messages it showed, the most serious first.
enum class RunOutcome {
    StopNotConfirmed,  // the pump may still be moving
    NotConnected,      // no answer to the probe or an acknowledgement, or the line failed
    Stopped,           // STOP (Ctrl-C) confirmed by the pump
    FarLimit,          // a selected channel's plunger reached its far limit
    Ended,             // the pump ended the run without completing it
    Completed,
};

RunOutcome outcomeOf(const std::vector<std::string>& messages);

// 0 completed, 1 stopped, far limit or ended early, 3 not connected, 4 stop not
// confirmed. (2 is a refused program, which starts no job.)
int exitStatus(RunOutcome outcome);

inline constexpr int REFUSED_EXIT_STATUS = 2;

// "completed", "stopped", "far limit", "ended", "not connected", "stop not confirmed".
const char* outcomeName(RunOutcome outcome);
