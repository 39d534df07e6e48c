/*
 * Builds the sequence file the console is asked to run and, from the wire log, finds each dose's
 * start byte and the gaps between doses that follow each other without a wait.
 */
#include "bench_sequence.h"

namespace {

constexpr std::uint8_t START = 15, RUN_END = 30, LAST_PARAMETER_ACK = 8;

std::string channelDose(const char* channel, int seconds)
{
    return std::string("\"") + channel + R"(": {"flow rate": "100", "flow unit": "ul/hr", "target mode": "Duration", )"
        + R"("target value": ")" + std::to_string(seconds) + R"(", "target unit": "Second"})";
}

std::string dose(int secondsA, int secondsB)
{
    std::string channels;
    if (secondsA > 0)
        channels += channelDose("A", secondsA);
    if (secondsB > 0)
        channels += (channels.empty() ? "" : ", ") + channelDose("B", secondsB);
    return R"({"dose": {)" + channels + "}}";
}

std::string wait(int seconds)
{
    return R"({"wait": ")" + std::to_string(seconds) + "\"}";
}

} // namespace

std::string SequencePlan::json() const
{
    const std::string syringe = R"({"syringe size": "10ul", "diameter": "1"})";
    return R"({"sequence": 1, "name": "pump-bench", "channels": {"A": )" + syringe + R"(, "B": )" + syringe + "},\n"
        + R"( "steps": [{"repeat": ")" + std::to_string(passes) + R"(", "steps": [)" + dose(1, 1) + ", " + dose(1, 0)
        + ", " + wait(1) + ", " + dose(0, 1) + "]},\n  " + dose(1, lastSeconds) + ", " + wait(endWait) + "]}\n";
}

std::vector<bool> SequencePlan::dosesAfterWait() const
{
    std::vector<bool> doses;
    for (int pass = 0; pass < passes; ++pass)
        doses.insert(doses.end(), {false, false, true});
    doses.push_back(false);
    return doses;
}

double SequencePlan::plannedSeconds() const
{
    // Each pass is four one-second steps and the last dose lasts lastSeconds, B's being the
    // longer; the defaults give 3 × 4 + 10 + 5 = 27 s.
    return passes * 4.0 + lastSeconds + endWait;
}

std::vector<const WireLog::Byte*> runStarts(const WireLog& wire, double from)
{
    std::vector<const WireLog::Byte*> starts;
    const WireLog::Byte* before = nullptr;
    for (const WireLog::Byte& b : wire.bytes()) {
        // Requiring the pump's last-parameter acknowledgement right before it keeps a 15 sent as a
        // parameter value from counting as a start.
        if (b.at >= from && b.toPump && b.value == START && before && !before->toPump && before->value == LAST_PARAMETER_ACK)
            starts.push_back(&b);
        before = &b;
    }
    return starts;
}

std::vector<double> stepGapRatios(const WireLog& wire, double from, const std::vector<bool>& dosesAfterWait)
{
    const std::vector<const WireLog::Byte*> starts = runStarts(wire, from);
    std::vector<double> ratios;
    for (std::size_t next = 1; next < starts.size() && next < dosesAfterWait.size(); ++next) {
        // A gap after a wait includes the wait itself, so that pair is skipped.
        if (dosesAfterWait[next])
            continue;
        const WireLog::Byte* end = wire.find(false, RUN_END, starts[next - 1]->at);
        // The first run-end byte after the earlier start must come before the next start,
        // otherwise the pair gives no ratio.
        if (!end || end->at > starts[next]->at)
            continue;
        const double floor = wire.simulatorShare(end->at, starts[next]->at);
        if (floor > 0)
            ratios.push_back((starts[next]->at - end->at) / floor);
    }
    return ratios;
}
