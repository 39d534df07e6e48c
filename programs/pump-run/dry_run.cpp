/*
 * Builds the text of a dry run from a planned DosingState. It works through channels A then B,
 * giving either a selected channel's settings and plan or a "not selected" line. It then lists the
 * byte conversation a run would send: a probe byte, then each selected channel's select byte
 * followed by the parameterBlock of its plan, then the start byte. Last comes the stop byte,
 * marked as sent only on Ctrl-C. Nothing here opens a port; it only formats.
 */
#include "dry_run.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dispensed_dose.h"
#include "dosing_state.h"
#include "list_choice.h"
#include "pump_protocol.h"

namespace {

const char* nameOf(Channel channel)
{
    // Any channel other than A is named B.
    return channel == Channel::A ? "A" : "B";
}

// One step of the conversation: its bytes in hexadecimal, then what they are.
std::string byteLine(const std::vector<std::uint8_t>& bytes, const std::string& meaning)
{
    std::string hex;
    for (std::uint8_t byte : bytes) {
        char digits[4];
        // Four characters hold the two hex digits, the space and the terminating NUL, so 10
        // becomes "0A ".
        std::snprintf(digits, sizeof digits, "%02X ", unsigned(byte));
        hex += digits;
    }
    // Sets the hex column to exactly 30 characters so that every meaning starts in the same
    // column. Three bytes give 9 characters plus 21 spaces.
    hex.resize(30, ' ');
    return "  " + hex + meaning + "\n";
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // A text of only blanks and tabs trims to empty, and "  1.5 " gives "1.5".
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string formatted(const char* format, auto... values)
{
    char line[512];
    // Output longer than 511 characters is cut short by snprintf rather than running past the
    // buffer.
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// What a person reads: the program's own values, and what the plan delivers.
std::string settingsLines(const PumpChannelSettings& settings, const RunPlan& plan)
{
    std::string text = formatted("  syringe %s, diameter %s mm\n", settings.syringeVolume.c_str(),
                                 trimmed(settings.syringeDiameter).c_str());
    text += formatted("  flow rate %s %s\n", trimmed(settings.flowRate).c_str(), settings.flowUnit.c_str());
    text += formatted("  target %s %s (%s)\n", trimmed(settings.targetValue).c_str(),
                      settings.targetUnit.c_str(), settings.targetMode.c_str());
    text += formatted("  duration %u s (%s)\n", unsigned(plan.durationSeconds), settings.timeRemaining.c_str());
    const auto wholeRun = dispensedDose(settings, plan, std::int64_t(plan.durationSeconds) * 1000, false);
    // The full-duration line is left out when dispensedDose gives no value.
    if (wholeRun)
        text += formatted("  volume over the full duration %.6g ul (%.6g ml)\n", wholeRun->microlitres,
                          wholeRun->microlitres / 1000);
    return text;
}

std::string planLine(Channel channel, const DosingState& state)
{
    const PumpChannelSettings& settings = state.record(channel);
    const RunPlan& plan = state.plan(channel);
    // A missing step-rate ratio prints as 0.
    return std::string("Channel ") + nameOf(channel) + ":\n" + settingsLines(settings, plan)
        + formatted("  step value %.6g, timer count %.0f, prescaler %d: the pump steps at %.6g x the flow rate\n",
                    stepValue(settings), plan.timerCount, int(plan.prescaler),
                    stepRateRatio(stepValue(settings), plan).value_or(0));
}

} // namespace

std::string dryRunText(const DosingState& state)
{
    std::string text;
    for (Channel channel : {Channel::A, Channel::B}) {
        // An unselected channel still gets a line, so the reader sees both channels.
        if (isSelected(state.record(channel)))
            text += planLine(channel, state);
        else
            text += std::string("Channel ") + nameOf(channel) + ": not selected\n";
    }
    text += "Bytes to send (hexadecimal):\n";
    text += byteLine({CMD_CONNECT}, "probe");
    for (Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(state.record(channel)))
            continue;
        std::vector<std::uint8_t> bytes{channel == Channel::A ? CMD_SELECT_A : CMD_SELECT_B};
        const auto block = parameterBlock(state.plan(channel));
        bytes.insert(bytes.end(), block.begin(), block.end());
        text += byteLine(bytes, std::string("channel ") + nameOf(channel) + ": select, count, hundredths, prescaler");
    }
    text += byteLine({CMD_START}, "start");
    text += byteLine({CMD_STOP}, "stop, only on Ctrl-C");
    return text;
}
