/*
 * Takes a snapshot of one process from /proc, stamped with CLOCK_MONOTONIC: CPU seconds from its
 * stat file, context switches summed over each living thread's status, and resident and peak
 * memory from its status. Two snapshots of the same process, the earlier passed first, give rates
 * via cpuPercent and wakeupsPerSecond.
 */
#include "process_counts.h"

#include "monotonic.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Returns the number after "name:", or 0 when the file or field is missing; stoll skips the blanks
// and stops at " kB", so "VmRSS:   1234 kB" gives 1234.
long long statusField(const std::string& path, const std::string& name)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stoll(line.substr(name.size() + 1));
    return 0;
}

} // namespace

ProcessCounts ProcessCounts::of(pid_t pid)
{
    ProcessCounts c;
    c.at = monotonicNow();
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, closed by ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The text after ") " begins at field 3 (the state), so field 14 is utime and field 15 is
    // stime.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // Clock ticks to seconds: 250 ticks at 100 ticks per second give 2.5 s.
    c.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    std::error_code error;
    // The error_code keeps a vanished process from throwing; its switches then stay 0.
    for (const auto& task : std::filesystem::directory_iterator(dir + "/task", error)) {
        const std::string status = task.path().string() + "/status";
        c.switches += statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
    }
    c.rssKb = statusField(dir + "/status", "VmRSS");
    c.peakRssKb = statusField(dir + "/status", "VmHWM");
    return c;
}

double cpuPercent(const ProcessCounts& from, const ProcessCounts& to)
{
    // 0.5 s of CPU over 2 s elapsed gives 25.
    return 100 * (to.cpuSeconds - from.cpuSeconds) / (to.at - from.at);
}

double wakeupsPerSecond(const ProcessCounts& from, const ProcessCounts& to)
{
    return double(to.switches - from.switches) / (to.at - from.at);
}
