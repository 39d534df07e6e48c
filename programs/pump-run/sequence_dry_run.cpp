/*
 * Prints a sequence's unrolled steps, one line each with the step number and what it does, then a
 * closing total. A dose line lists each channel that dose plans. Each channel shows its rate,
 * target, timer count, prescaler and duration, the step's volume, and the running volume against
 * the syringe.
 */
#include "sequence_dry_run.h"

#include <cinttypes>
#include <cstdio>

#include "channel_fields.h"
#include "sequence.h"
#include "sequence_json.h"
#include "units.h"

namespace {

std::string formatted(const char* format, auto... values)
{
    char text[256];
    // Text past 255 characters is cut short by snprintf.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Microlitres in the family of the channel's flow unit: "2.00003 ml".
std::string volumeText(double microlitres, const std::string& flowUnit)
{
    // Any flow unit starting with "ml" shows millilitres, so 2000.03 microlitres become "2.00003
    // ml"; otherwise the text is "2000.03 ul".
    if (flowUnit.starts_with("ml"))
        return formatted("%.6g ml", microlitres / 1000);
    return formatted("%.6g ul", microlitres);
}

// "A: 1 ml/min to 2 ml, count 17634, prescaler 1, 120 s, 2.00003 ml (running 6.00009 ml of 10ml)"
std::string channelText(Channel channel, const DoseChannel& dose, double running)
{
    const PumpChannelSettings& record = dose.record;
    // A volume target reads "to 2 ml"; any other mode reads "for".
    const char* target = record.targetMode == VOLUME_MODE ? "to" : "for";
    return std::string(channelLetter(channel)) + ": " + trimmed(record.flowRate) + " " + record.flowUnit + " "
        + target + " " + trimmed(record.targetValue) + " " + record.targetUnit
        + formatted(", count %.0f, prescaler %d, %" PRIu32 " s, ", dose.plan.timerCount, int(dose.plan.prescaler),
                    dose.plan.durationSeconds)
        + volumeText(dose.microlitres, record.flowUnit) + " (running " + volumeText(running, record.flowUnit) + " of "
        + record.syringeVolume + ")";
}

std::string stepText(const UnrolledStep& step)
{
    if (const auto* wait = std::get_if<WaitStep>(&step.action))
        return formatted("wait %" PRIu32 " s", wait->seconds);
    if (const auto* pause = std::get_if<OperatorStep>(&step.action))
        return "operator " + jsonQuoted(pause->text);
    // A step that is neither a wait nor an operator step is a dose.
    const auto& dose = std::get<DoseStep>(step.action);
    std::string text = "dose";
    for (const Channel channel : {Channel::A, Channel::B}) {
        const auto& planned = dose.channels[channelIndex(channel)];
        // Channels the dose leaves out get no text.
        if (planned)
            text += "  " + channelText(channel, *planned, step.runningMicrolitres[channelIndex(channel)]);
    }
    return text;
}

} // namespace

std::string sequenceDryRunText(const Sequence& sequence)
{
    std::string text;
    for (const UnrolledStep& step : sequence.unrolled)
        text += step.number + "  " + stepText(step) + "\n";
    const std::uint64_t seconds = sequence.totalSeconds();
    text += formatted("Total: %02" PRIu64 " : %02" PRIu64 " : %02" PRIu64 " of doses and waits, %zu operator steps.\n",
                      seconds / 3600, seconds / 60 % 60, seconds % 60, sequence.operatorSteps());
    return text;
}
