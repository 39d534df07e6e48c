/*
 * Derives a checked sequence's timings and run records: a dose step lasts as long as its longest
 * channel plan, its records come from the channels it names, and the sequence's total sums every
 * unrolled dose and wait.
 */
#include "sequence.h"

#include <algorithm>

std::uint32_t DoseStep::seconds() const
{
    std::uint32_t longest = 0;
    for (const auto& channel : channels)
        if (channel)
            longest = std::max(longest, channel->plan.durationSeconds);
    return longest;
}

std::array<PumpChannelSettings, 2> DoseStep::records() const
{
    // Default records stand for the channels the step does not name.
    std::array<PumpChannelSettings, 2> records;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i])
            records[i] = channels[i]->record;
    return records;
}

std::uint64_t Sequence::totalSeconds() const
{
    std::uint64_t total = 0;
    for (const UnrolledStep& step : unrolled) {
        if (const auto* dose = std::get_if<DoseStep>(&step.action))
            total += dose->seconds();
        else if (const auto* wait = std::get_if<WaitStep>(&step.action))
            total += wait->seconds;
    }
    return total;
}

std::size_t Sequence::operatorSteps() const
{
    // Counts unrolled steps, so an operator step inside a repeat of 4 counts 4 times.
    return std::size_t(std::count_if(unrolled.begin(), unrolled.end(), [](const UnrolledStep& step) {
        return std::holds_alternative<OperatorStep>(step.action);
    }));
}
