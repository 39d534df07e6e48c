#pragma once

#include "pump_controller.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The command line of pump-simulator. Times given on the command line are
// wall-clock times; the controller's own options are in its (sped-up) time.
struct SimulatorOptions {
    double speed = 1;                        // controller seconds per wall-clock second
    std::string device;                      // a serial device to serve; empty: a new pseudo-terminal
    bool pace = false;                       // each byte takes its real time on a 19200-baud line
    std::string byteLog;                     // a file that gets a monotonic time for every byte; empty: none
    bool verbose = false;
    bool help = false;
    bool version = false;
    PumpControllerOptions pump;              // in controller time, faults included
};

// Parses the arguments after the program name; gives the options or an error text.
std::variant<SimulatorOptions, std::string> parseSimulatorOptions(const std::vector<std::string>& args);

std::string simulatorUsage();
