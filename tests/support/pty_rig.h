#pragma once

#include <string>
#include <utility>
#include <vector>

#include "job_rig.h"
#include "serial_link.h"
#include "simulator_process.h"

// Jobs on the serial link.
using LinkRig = BasicJobRig<SerialLink>;

// pump-simulator on one end of a pseudo-terminal, the serial link on the other.
struct PtyRig : LinkRig {
    explicit PtyRig(std::vector<std::string> simulatorOptions)
        : LinkRig(0, 0), simulator(std::move(simulatorOptions))
    {
    }

    bool open() { return !simulator.devicePath().empty() && link.open(simulator.devicePath()); }

    SimulatorProcess simulator;
};
