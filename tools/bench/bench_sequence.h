#pragma once

#include <string>
#include <vector>

#include "wire_log.h"

// The sequence each repetition runs through the control socket:
//   repeat `passes` times: A and B 1 s together, A 1 s, a wait of 1 s, B 1 s;
//   then A 1 s and B `lastSeconds` together (CPU and wake-ups are taken in it);
//   then a wait of `endWait` seconds.
// Every dose at 100 ul/hr through a 1 mm syringe, as the benchmark's runs.
struct SequencePlan {
    int passes = 3;
    int lastSeconds = 10;
    int endWait = 5;

    std::string json() const;
    // One entry per dose step in the order they run: whether a wait comes
    // right before it.
    std::vector<bool> dosesAfterWait() const;
    // Doses and waits, without the transfers between them.
    double plannedSeconds() const;
};

// The host's start bytes at or after the time: a 15 sent right after the
// pump acknowledged a run's last parameter (a parameter byte may be 15 too).
std::vector<const WireLog::Byte*> runStarts(const WireLog& wire, double from);

// From each dose step's run-end byte (30) to the next step's start byte, over
// the wire time the simulator took for the exchanges in between (probe, select
// and parameters with their replies); the pairs with a wait between them are
// left out.
std::vector<double> stepGapRatios(const WireLog& wire, double from, const std::vector<bool>& dosesAfterWait);
