/*
 * Counts and expands a sequence's repeats into the flat list of steps a run takes, and holds each
 * channel's delivered volume against its syringe. unrollSequence first counts with
 * unrolledStepCount, refusing before any expansion when the count is too high, then walks the
 * steps recursively with Unroller, which appends to sequence.unrolled and stops at the first
 * overfilled syringe. On that fault the unrolled list ends with the faulting step.
 */
#include "sequence_unroll.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "c_number.h"
#include "channel_fields.h"

namespace {

// One above the limit: counts saturate here, so any larger total reads as too many without
// overflowing.
constexpr std::size_t TOO_MANY_STEPS = MAX_UNROLLED_STEPS + 1;

// "1.5 ml": microlitres in the family of a flow unit ("ml/min" is ml).
std::string volumeText(double microlitres, const std::string& flowUnit)
{
    // Any unit starting with "ml" shows millilitres, every other microlitres; %.4g keeps four
    // significant digits, so 1500 microlitres with "ml/min" prints "1.5 ml".
    const bool millilitres = flowUnit.starts_with("ml");
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %s", millilitres ? microlitres / 1000 : microlitres,
                  millilitres ? "ml" : "ul");
    return text;
}

// Walks the steps as a run takes them, with the passes of the repeats around
// the current step, and sums each channel's volume since the last refill.
class Unroller {
public:
    explicit Unroller(Sequence& sequence) : sequence_(sequence) {}

    std::optional<std::string> unroll(const std::vector<SequenceStep>& steps)
    {
        for (const SequenceStep& step : steps) {
            const auto* repeat = std::get_if<RepeatStep>(&step.action);
            if (!repeat) {
                if (auto fault = take(step))
                    return fault;
                continue;
            }
            // Each pass pushes its pass and count so that the steps inside are numbered with every
            // enclosing pass, and pops before leaving, even on a fault.
            for (std::uint32_t pass = 1; pass <= repeat->count; ++pass) {
                passes_.emplace_back(pass, repeat->count);
                auto fault = unroll(repeat->steps);
                passes_.pop_back();
                if (fault)
                    return fault;
            }
        }
        return std::nullopt;
    }

private:
    std::string numberOf(const SequenceStep& step) const
    {
        if (passes_.empty())
            return step.number;
        // Outer repeats come first: step "3" in pass 2 of 5 of a repeat inside pass 1 of 3 of
        // another is "3 (pass 1 of 3, pass 2 of 5)".
        std::string number = step.number + " (";
        for (std::size_t i = 0; i < passes_.size(); ++i) {
            if (i > 0)
                number += ", ";
            number += "pass " + std::to_string(passes_[i].first) + " of " + std::to_string(passes_[i].second);
        }
        return number + ")";
    }

    std::optional<std::string> take(const SequenceStep& step)
    {
        UnrolledStep unrolled{numberOf(step), WaitStep{}, {}};
        std::optional<std::string> fault;
        if (const auto* dose = std::get_if<DoseStep>(&step.action)) {
            unrolled.action = *dose;
            fault = fill(*dose, unrolled);
        } else if (const auto* pause = std::get_if<OperatorStep>(&step.action)) {
            unrolled.action = *pause;
            // An operator step restarts both channels' sums and becomes the step named in later
            // overfill faults.
            running_ = {};
            lastOperatorStep_ = unrolled.number;
        } else {
            // Repeats never reach take, since unroll expands them, so an action that is neither
            // dose nor operator step is read as a wait.
            unrolled.action = std::get<WaitStep>(step.action);
        }
        // Pushed even when fill faults, so the faulting step is the last unrolled one.
        sequence_.unrolled.push_back(std::move(unrolled));
        return fault;
    }

    // Adds the dose's volumes to the running sums; the fault of the first
    // channel whose sum goes over its syringe.
    std::optional<std::string> fill(const DoseStep& dose, UnrolledStep& unrolled)
    {
        for (const Channel channel : {Channel::A, Channel::B}) {
            const std::size_t i = channelIndex(channel);
            // A channel the dose does not use keeps its sum and leaves runningMicrolitres at its
            // default for this step.
            if (!dose.channels[i])
                continue;
            running_[i] += dose.channels[i]->microlitres;
            unrolled.runningMicrolitres[i] = running_[i];
            // Relies on the sequence defining every channel a dose uses.
            const std::string& size = sequence_.channels[i]->syringeSize;
            // Strictly above: a sum equal to the syringe's capacity passes.
            if (running_[i] > syringeMicrolitres(size))
                return "Step " + unrolled.number + ": channel " + std::string(channelLetter(channel))
                    + " would deliver " + volumeText(running_[i], dose.channels[i]->record.flowUnit) + " since "
                    + (lastOperatorStep_ ? "step " + *lastOperatorStep_ + ", the last operator step" : "the sequence began")
                    + ", more than its " + size + " syringe holds.";
        }
        return std::nullopt;
    }

    Sequence& sequence_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> passes_;
    std::array<double, 2> running_{};
    std::optional<std::string> lastOperatorStep_;
};

} // namespace

std::size_t unrolledStepCount(const std::vector<SequenceStep>& steps)
{
    std::size_t count = 0;
    for (const SequenceStep& step : steps) {
        std::size_t taken = 1;
        if (const auto* repeat = std::get_if<RepeatStep>(&step.action))
            // Both factors are at most TOO_MANY_STEPS and 1000: no overflow.
            taken = std::min<std::size_t>(repeat->count * unrolledStepCount(repeat->steps), TOO_MANY_STEPS);
        // Saturating sum: three repeats that each count 10001 still give 10001.
        count = std::min(count + taken, TOO_MANY_STEPS);
    }
    return count;
}

std::optional<std::string> unrollSequence(Sequence& sequence)
{
    const std::size_t count = unrolledStepCount(sequence.steps);
    if (count > MAX_UNROLLED_STEPS)
        return "The sequence unrolls to more than " + std::to_string(MAX_UNROLLED_STEPS) + " steps.";
    // Cleared so a second unroll does not append to the first; the count reserves the whole list
    // at once.
    sequence.unrolled.clear();
    sequence.unrolled.reserve(count);
    return Unroller(sequence).unroll(sequence.steps);
}

double syringeMicrolitres(const std::string& syringeSize)
{
    const double size = readReal(syringeSize);
    // Sizes not ending in "ml" are returned as read, in microlitres.
    return syringeSize.ends_with("ml") ? size * 1000 : size;
}
