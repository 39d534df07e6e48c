#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dispensed_dose.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

// One run of channel A (10 ml/min through a 14.5 mm syringe, 9075 steps a
// second) by the real job over a pseudo-terminal to a pump-simulator of its
// own: the volume the job's timing gives next to what the simulator's count of
// plunger steps moved. Several trials may run at once, each on its thread.
struct DoseTrialSetup {
    std::vector<std::string> simulatorOptions;  // --verbose is added
    std::uint32_t seconds = 2;
    // STOP this long after the channel's countdown started (the start of motion).
    std::optional<std::chrono::microseconds> stopAfter;
};

struct DoseTrial {
    DispensedDose dose;  // what the job recorded
    double counted = 0;  // microlitres the simulator's steps moved
    // The time the job may have recorded, by causality alone (see
    // allowedMotionMs); empty for a failed line.
    std::optional<std::pair<double, double>> allowedMs;
    std::string failure; // why the trial could not be taken; empty when it was

    double errorPercent() const { return 100 * (dose.microlitres - counted) / counted; }
};

DoseTrial runDoseTrial(const DoseTrialSetup& setup);

// The trial's channel record.
PumpChannelSettings doseTrialChannel();
// The microlitres a second the trial's channel flows at.
double doseTrialFlow();
// The --start-a-mm that puts the far limit this many seconds of motion away.
std::string startMmForFarLimitAfter(double seconds);
