#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

struct PumpChannelSettings;

// The channel's flow rate in microlitres per second, from its flow rate text and
// unit; nothing for a unit outside the console's four.
std::optional<double> flowMicrolitresPerSecond(const PumpChannelSettings& settings);

// A span rounded to whole seconds, half a second up.
std::uint32_t wholeSeconds(std::chrono::steady_clock::duration span);

// What a channel dispensed in this many seconds of moving, in microlitres.
std::optional<double> dispensedMicrolitres(const PumpChannelSettings& settings, std::uint32_t seconds);
