#pragma once

#include <optional>
#include <string>

struct PumpChannelSettings;

// The two ends of the range of flow rates the pump's step timer can carry.
enum class RateLimit { Slowest, Fastest };

// The slowest or fastest flow rate the pump can carry at the record's diameter,
// in the record's flow unit, as text with four significant digits ("%.4g"). It
// is rounded into the carried range, so the rate shown is itself accepted, and
// the next four-digit rate beyond it is not. None when the limit is not finite.
std::optional<std::string> flowRateLimitText(const PumpChannelSettings& settings, RateLimit limit);
