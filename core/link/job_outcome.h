#pragma once

// How a job ended, as the job itself knows it. Whatever reports a job's end
// (an exit status, a record) takes it from here, never from the texts shown.
enum class JobOutcome {
    Completed,         // the pump completed the program, or the homing
    FarLimit,          // a channel's plunger reached its far limit (runs only)
    Ended,             // the pump ended the run with no channel completed or at its far limit
    Terminated,        // STOP, confirmed by the pump
    NotConnected,      // no answer to the probe or to an acknowledgement
    LineFailed,        // the line failed during the job (the adapter was unplugged)
    StopNotConfirmed,  // the pump did not confirm the stop: it may still be moving
};

// "completed", "far limit", "ended", "stopped", "not connected", "line failed",
// "stop not confirmed".
const char* jobOutcomeName(JobOutcome outcome);
