/*
 * Reads the simulator's byte log into timed bytes, in file order, and derives from them and the
 * host's own moments the shortest and longest time the host can have measured channel A moving.
 * findByte returns the first match in log order, so "first" means first logged.
 */
#include "motion_window.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <vector>

#include "pump_byte_codes.h"

namespace {

struct LoggedByte {
    double atMs;
    bool toPump;
    std::uint8_t value;
};

// One line a byte: CLOCK_MONOTONIC seconds, "in" or "out", the byte.
std::vector<LoggedByte> readByteLog(const std::string& path)
{
    std::vector<LoggedByte> bytes;
    std::ifstream file(path);
    double seconds = 0;
    std::string direction;
    unsigned value = 0;
    while (file >> seconds >> direction >> value)
        bytes.push_back({seconds * 1000, direction == "in", static_cast<std::uint8_t>(value)});
    return bytes;
}

// The first byte of the direction, of one of the values, at or after the time.
const LoggedByte* findByte(const std::vector<LoggedByte>& bytes, bool toPump, std::initializer_list<std::uint8_t> values,
                           double fromMs = 0)
{
    for (const LoggedByte& b : bytes)
        if (b.toPump == toPump && b.atMs >= fromMs && std::ranges::count(values, b.value) > 0)
            return &b;
    return nullptr;
}

} // namespace

std::optional<std::pair<double, double>> allowedMotionMs(const std::string& byteLogPath, const HostMoments& host,
                                                         std::uint32_t durationSeconds)
{
    using namespace simcodes;
    const std::vector<LoggedByte> bytes = readByteLog(byteLogPath);
    const LoggedByte* start = findByte(bytes, true, {CMD_START});
    if (!start)
        return std::nullopt;
    // The last pump-to-host byte at or before START, or 0 when there is none. The host sent START
    // only after hearing it, so its start time cannot be earlier, and the longest span is measured
    // from here.
    double lastReply = 0;
    for (const LoggedByte& b : bytes)
        if (!b.toPump && b.atMs <= start->atMs)
            lastReply = std::max(lastReply, b.atMs);
    if (host.stopAskedMs) {
        const LoggedByte* stop = findByte(bytes, true, {CMD_STOP}, start->atMs);
        if (!stop)
            return std::nullopt;
        return std::pair{*host.stopAskedMs - start->atMs, stop->atMs - lastReply};
    }
    const LoggedByte* end = findByte(bytes, false, {REPLY_DONE_A, REPLY_FAR_LIMIT_A}, start->atMs);
    if (!end)
        return std::nullopt;
    // For a run that ends by itself, the shortest span runs from START to A's end byte, capped at
    // the duration. For example, START at 1000 ms, DONE at 3005 ms and 2 s give min(2005, 2000) =
    // 2000.
    return std::pair{std::min(end->atMs - start->atMs, durationSeconds * 1000.0), host.endedMs - lastReply};
}

bool byteLogged(const std::string& byteLogPath, bool toPump, std::uint8_t value)
{
    return findByte(readByteLog(byteLogPath), toPump, {value}) != nullptr;
}

double monotonicMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
