#pragma once

#include <string>

// One channel's settings, every field but `selected` held as text exactly as the
// console shows it. Numbers are read from the text only at the moment of use.
struct PumpChannelSettings {
    std::string syringeVolume;
    std::string syringeDiameter;
    std::string flowRate;
    std::string flowUnit;
    std::string targetMode;
    std::string targetValue;
    std::string targetUnit;
    std::string timeRemaining;
    int selected = 0;

    bool operator==(const PumpChannelSettings&) const = default;
};

// The start-up values of a channel; the diameter and target value stay as they are.
void applyDefaults(PumpChannelSettings& settings);
