#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The time a host may have recorded channel A moving, by causality alone,
// whatever the machine's load did to the host or the simulator: the host took
// its start time (just before its send of the start byte) after the simulator's
// last reply before it left the simulator and before the simulator read it; the motion ended after the simulator sent
// A's end byte (completion or far limit; a run that ends by its duration is
// recorded as at most that), or after the host was asked to stop and before the
// simulator read the stop; the host ended after it had heard the end. From the
// simulator's byte log (--byte-log FILE) and moments the host's caller took
// itself, all CLOCK_MONOTONIC.
struct HostMoments {
    double endedMs = 0;                  // the host was seen ending (a callback, an exit)
    std::optional<double> stopAskedMs;   // STOP was asked for (a call, a signal)
};

// The earliest and the latest time in milliseconds; nothing when the log holds
// no start, or no end byte or stop after it.
std::optional<std::pair<double, double>> allowedMotionMs(const std::string& byteLogPath, const HostMoments& host,
                                                         std::uint32_t durationSeconds);

// Whether the simulator's byte log holds this byte in this direction.
bool byteLogged(const std::string& byteLogPath, bool toPump, std::uint8_t value);

// CLOCK_MONOTONIC now, in milliseconds: the clock of the byte log.
double monotonicMs();
