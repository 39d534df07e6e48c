// Any bytes as a sequence file: reading never fails but by its verdict, a
// fault is one line, and a sequence read keeps every limit it was checked
// against: at most 10000 steps, each dose on a named channel within what RUN
// plans, no running volume beyond its syringe.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sequence_file.h"
#include "sequence_unroll.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkDose(const Sequence& sequence, const UnrolledStep& step, const DoseStep& dose)
{
    bool any = false;
    for (std::size_t i = 0; i < dose.channels.size(); ++i) {
        if (!dose.channels[i])
            continue;
        any = true;
        const DoseChannel& channel = *dose.channels[i];
        check(sequence.channels[i].has_value());
        check(channel.record.selected == 1);
        check(channel.plan.timerCount >= 1 && channel.plan.timerCount <= 65535);
        check(channel.plan.durationSeconds >= 1 && channel.plan.durationSeconds <= 65535);
        check(channel.microlitres > 0);
        check(step.runningMicrolitres[i] <= syringeMicrolitres(sequence.channels[i]->syringeSize));
    }
    check(any);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SequenceRead read = readSequenceFile(std::string_view(reinterpret_cast<const char*>(data), size));
    check(read.sequence.has_value() == read.fault.empty());
    if (!read.sequence) {
        check(read.fault.find('\n') == std::string::npos);
        return 0;
    }
    const Sequence& sequence = *read.sequence;
    check(!sequence.unrolled.empty() && sequence.unrolled.size() <= MAX_UNROLLED_STEPS);
    check(sequence.unrolled.size() == unrolledStepCount(sequence.steps));
    for (const UnrolledStep& step : sequence.unrolled) {
        check(!step.number.empty());
        if (const auto* dose = std::get_if<DoseStep>(&step.action))
            checkDose(sequence, step, *dose);
        else if (const auto* wait = std::get_if<WaitStep>(&step.action))
            check(wait->seconds >= 1 && wait->seconds <= 86400);
    }
    return 0;
}
