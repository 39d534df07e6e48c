#pragma once

#include <string>

struct DosingState;

// What a run would do, for a planned state: each selected channel's step value,
// timer count, prescaler and duration, then every byte the run job would send
// up to the start byte, in hexadecimal, one line per step of the conversation.
std::string dryRunText(const DosingState& state);
