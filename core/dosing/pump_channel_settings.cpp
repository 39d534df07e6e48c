/*
 * Resets a record to its start-up values and selects the channel, leaving syringeDiameter and
 * targetValue untouched.
 */
#include "pump_channel_settings.h"

#include "countdown_clock.h"

void applyDefaults(PumpChannelSettings& settings)
{
    settings.syringeVolume = "10ul";
    settings.flowRate = "0.001";
    settings.flowUnit = "ul/hr";
    settings.timeRemaining = START_UP_TIME_TEXT;
    settings.targetUnit = "Minute";
    settings.targetMode = "Duration";
    settings.selected = 1;
}
