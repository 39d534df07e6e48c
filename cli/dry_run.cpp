/*
 * Builds the dry-run report: one line per channel with its plan or "not selected", then the
 * conversation's bytes, one step per line, hex bytes first and their meaning after.
 */
#include "dry_run.h"

#include <cstdio>
#include <vector>

#include "dosing_state.h"
#include "pump_protocol.h"

namespace {

const char* nameOf(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

// One step of the conversation: its bytes in hexadecimal, then what they are.
std::string byteLine(const std::vector<std::uint8_t>& bytes, const std::string& meaning)
{
    std::string hex;
    for (std::uint8_t byte : bytes) {
        char digits[4];
        // Two digits and a space per byte, plus the terminator, fill the four characters.
        std::snprintf(digits, sizeof digits, "%02X ", unsigned(byte));
        hex += digits;
    }
    // The hex part is set to 30 characters so the meanings start in one column.
    hex.resize(30, ' ');
    return "  " + hex + meaning + "\n";
}

std::string planLine(Channel channel, const DosingState& state)
{
    const PumpChannelSettings& settings = state.record(channel);
    const RunPlan& plan = state.plan(channel);
    char line[256];
    // The timer count is printed with no decimals and the prescaler as an integer; the duration's
    // clock text follows in brackets.
    std::snprintf(line, sizeof line, "Channel %s: step value %.6g, timer count %.0f, prescaler %d, duration %u s (%s)\n",
                  nameOf(channel), stepValue(settings), plan.timerCount, int(plan.prescaler),
                  unsigned(plan.durationSeconds), settings.timeRemaining.c_str());
    return line;
}

} // namespace

std::string dryRunText(const DosingState& state)
{
    std::string text;
    for (Channel channel : {Channel::A, Channel::B}) {
        // Only selected == 1 counts, here and in the byte list below; any other value is reported
        // as not selected.
        if (state.record(channel).selected == 1)
            text += planLine(channel, state);
        else
            text += std::string("Channel ") + nameOf(channel) + ": not selected\n";
    }
    text += "Bytes to send (hexadecimal):\n";
    text += byteLine({CMD_CONNECT}, "probe");
    for (Channel channel : {Channel::A, Channel::B}) {
        if (state.record(channel).selected != 1)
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
