#pragma once

#include <sys/types.h>

// What the kernel counts for a process (/proc), read at one moment.
struct ProcessCounts {
    double at = 0;              // CLOCK_MONOTONIC seconds
    double cpuSeconds = 0;      // utime + stime of all its threads, living and ended (/proc/PID/stat)
    long long switches = 0;     // voluntary + involuntary context switches of its living threads
    long long rssKb = 0;        // VmRSS
    long long peakRssKb = 0;    // VmHWM

    static ProcessCounts of(pid_t pid);
};

// Between two readings: CPU in per cent of one core, and wake-ups per second.
double cpuPercent(const ProcessCounts& from, const ProcessCounts& to);
double wakeupsPerSecond(const ProcessCounts& from, const ProcessCounts& to);
