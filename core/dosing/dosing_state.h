#pragma once

#include <array>

#include "channel.h"
#include "countdown_clock.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

// Both channels' settings records, countdown clocks and run plans. The console
// owns one for the life of the process.
struct DosingState {
    std::array<PumpChannelSettings, 2> records;
    std::array<CountdownClock, 2> clocks;
    std::array<RunPlan, 2> plans;

    PumpChannelSettings& record(Channel c) { return records[channelIndex(c)]; }
    const PumpChannelSettings& record(Channel c) const { return records[channelIndex(c)]; }
    CountdownClock& clock(Channel c) { return clocks[channelIndex(c)]; }
    RunPlan& plan(Channel c) { return plans[channelIndex(c)]; }
    const RunPlan& plan(Channel c) const { return plans[channelIndex(c)]; }
};
