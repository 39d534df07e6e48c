#pragma once

#include <cstdint>
#include <string>

#include "channel.h"

struct DosingState;
class RecordExchange;
struct PumpChannelSettings;

// A channel's remaining run time. It is set from whole seconds and counted down
// once a second by its timer (timer 1 for channel A, timer 2 for channel B).
struct CountdownClock {
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;

    bool operator==(const CountdownClock&) const = default;
};

// What a remaining-time field shows at start-up and after a completed program.
inline constexpr const char* START_UP_TIME_TEXT = "00 : 00 : 00 ";

// "hh : mm : ss", each number at least two digits.
std::string displayText(const CountdownClock& clock);

// Sets the clock from whole seconds and writes the record's timeRemaining.
void setClock(CountdownClock& clock, PumpChannelSettings& settings, std::uint32_t seconds);

// The timer id that counts a channel down, and the channel a timer id belongs to.
constexpr int timerId(Channel channel) { return channel == Channel::A ? 1 : 2; }

// One expiry of timer 1 or 2: reads the controls, counts that channel down by a
// second and writes the controls back. Any other id does nothing further.
void tick(DosingState& state, int timerId, RecordExchange& console);

// The operator changed the flow rate, the target value or one of the two unit
// lists of a channel: recompute and show its remaining time.
void previewRemainingTime(DosingState& state, Channel channel, RecordExchange& console);

// The operator picked a target mode: swap the channel's unit list, force its
// unit and show the remaining time in the new terms.
void changeTargetMode(DosingState& state, Channel channel, RecordExchange& console);
