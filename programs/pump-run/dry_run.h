#pragma once

#include <string>

struct DosingState;

// What a run would do, for a planned state: each selected channel's syringe,
// diameter, flow rate, target, duration and the volume the plan delivers over
// the full duration, then its step value, timer count and prescaler, then every
// byte the run job would send up to the start byte, in hexadecimal, one line per
// step of the conversation.
std::string dryRunText(const DosingState& state);
