#pragma once

#include <string>

struct Sequence;

// What a sequence would do, one line per step a run takes, each beginning
// with the step's number (with its passes): a dose with each channel's flow
// rate and target, its plan (timer count, prescaler, duration), the volume
// that plan delivers and the channel's running volume against its syringe; a
// wait with its seconds; an operator step with its text. Then the total:
// "Total: HH : MM : SS of doses and waits, N operator steps."
std::string sequenceDryRunText(const Sequence& sequence);
