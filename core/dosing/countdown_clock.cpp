/*
 * Keeps each channel's countdown clock and its record's remaining-time text in step with the
 * console. Each public operation reads the controls into the records, changes the state, then
 * writes the controls back, so the operator's latest edits are taken in before anything is
 * recomputed.
 */
#include "countdown_clock.h"

#include <cstdio>

#include "dosing_state.h"
#include "record_exchange.h"
#include "units.h"

std::string displayText(const CountdownClock& clock)
{
    char text[48];
    // The precision .2 pads each number to at least two digits; more are shown as needed, as with
    // 100 hours.
    std::snprintf(text, sizeof text, "%.2u : %.2u : %.2u", clock.hours, clock.minutes, clock.seconds);
    return text;
}

void setClock(CountdownClock& clock, PumpChannelSettings& settings, std::uint32_t seconds)
{
    // For example 3725 seconds gives 1 hour, 125 / 60 = 2 minutes and 5 seconds, shown as "01 : 02
    // : 05".
    clock.hours = seconds / 3600;
    clock.minutes = seconds % 3600 / 60;
    clock.seconds = seconds % 60;
    settings.timeRemaining = displayText(clock);
}

namespace {

// Counts down by one second; false when the clock already stands at zero.
bool countDown(CountdownClock& clock)
{
    // Borrowing from the next unit: 1 : 00 : 00 becomes 00 : 59 : 59.
    if (clock.seconds > 0) {
        --clock.seconds;
    } else if (clock.minutes > 0) {
        --clock.minutes;
        clock.seconds = 59;
    } else if (clock.hours > 0) {
        --clock.hours;
        clock.minutes = 59;
        clock.seconds = 59;
    } else {
        // At zero the clock stays at zero, and tick leaves the record's text as it was.
        return false;
    }
    return true;
}

void showTargetSeconds(DosingState& state, Channel channel)
{
    // Without a value (an unknown mode, T_Volume without a factor or with a
    // result beyond 32 bits) the clock keeps what it showed.
    if (const auto seconds = targetSeconds(state.record(channel)))
        setClock(state.clock(channel), state.record(channel), *seconds);
}

} // namespace

void tick(DosingState& state, int timerId, RecordExchange& console)
{
    // The controls are read before the id is checked; for any other id the function returns
    // without writing them back.
    console.readControls();
    if (timerId != ::timerId(Channel::A) && timerId != ::timerId(Channel::B))
        return;
    const Channel channel = timerId == ::timerId(Channel::A) ? Channel::A : Channel::B;
    CountdownClock& clock = state.clock(channel);
    if (countDown(clock))
        state.record(channel).timeRemaining = displayText(clock);
    console.writeControls();
}

void previewRemainingTime(DosingState& state, Channel channel, RecordExchange& console)
{
    console.readControls();
    showTargetSeconds(state, channel);
    console.writeControls();
}

void changeTargetMode(DosingState& state, Channel channel, RecordExchange& console)
{
    console.readControls();
    PumpChannelSettings& settings = state.record(channel);
    // For a mode without units the unit list, the unit and the clock are left as they were, though
    // the controls are still written back.
    if (const auto units = targetUnitsOf(settings.targetMode)) {
        console.refillTargetUnits(channel, units->items);
        // The forced unit replaces whatever unit was chosen before, so the remaining time is
        // computed in the new mode's unit.
        settings.targetUnit = units->forced;
        showTargetSeconds(state, channel);
    }
    console.writeControls();
}
