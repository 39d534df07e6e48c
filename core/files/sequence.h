#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pump_channel_settings.h"
#include "run_plan.h"

// A checked sequence: the steps as the file writes them, and the steps a run
// takes, in order, each ready for RUN.

// A syringe named under "channels", fixed for the whole sequence.
struct SequenceChannel {
    std::string syringeSize;  // the list's item, as the list writes it ("10ml")
    std::string diameter;     // as the file writes it
};

// One channel of a dose step: the record RUN is given (the channel's syringe
// size and diameter, the step's five values, selected), the plan RUN computes
// for it, and the volume that plan delivers over its full duration by the
// dispensed-volume rule. List values hold the item they select ("ML/MIN" is
// "ml/min"), as a list shows them once written; numbers hold the file's text.
struct DoseChannel {
    PumpChannelSettings record;
    RunPlan plan;
    double microlitres = 0;

    bool operator==(const DoseChannel&) const = default;
};

// One run with the channels it names; both start together.
struct DoseStep {
    std::array<std::optional<DoseChannel>, 2> channels;

    // The longest of its channels' durations: the step ends when the run ends.
    std::uint32_t seconds() const;
    // Both records as RUN takes them: a channel the dose does not name is a
    // record that is not selected.
    std::array<PumpChannelSettings, 2> records() const;

    bool operator==(const DoseStep&) const = default;
};

// Whole seconds, 1 to 86400, with the pump idle.
struct WaitStep {
    std::uint32_t seconds = 0;

    bool operator==(const WaitStep&) const = default;
};

// A pause with this text until the operator or a client resumes it.
struct OperatorStep {
    std::string text;

    bool operator==(const OperatorStep&) const = default;
};

struct SequenceStep;

// Its steps, `count` times (1 to 1000).
struct RepeatStep {
    std::uint32_t count = 0;
    std::vector<SequenceStep> steps;
};

// A step as the file writes it, numbered from 1, inside a repeat after the
// repeat's number: "5.2" is the second step inside step 5.
struct SequenceStep {
    std::string number;
    std::variant<DoseStep, WaitStep, OperatorStep, RepeatStep> action;
};

// A step as a run takes it, its number with the passes of the repeats around
// it, outermost first: "5.2 (pass 3 of 4)".
struct UnrolledStep {
    std::string number;
    std::variant<DoseStep, WaitStep, OperatorStep> action;
    // For a dose, each channel's volume in microlitres since the sequence
    // began or the last operator step, this step's included: what the
    // capacity check holds against the syringe. Zero for a channel the step
    // does not run.
    std::array<double, 2> runningMicrolitres{};
};

struct Sequence {
    std::string name;
    std::array<std::optional<SequenceChannel>, 2> channels;
    std::vector<SequenceStep> steps;
    std::vector<UnrolledStep> unrolled;

    // The planned seconds of every dose and wait a run takes.
    std::uint64_t totalSeconds() const;
    std::size_t operatorSteps() const;
};

// What reading a sequence gives: the sequence, or the first fault as one line
// (empty when read).
struct SequenceRead {
    std::optional<Sequence> sequence;
    std::string fault;
};
