#pragma once

#include <ctime>

// CLOCK_MONOTONIC in seconds: the clock the simulator's byte log uses too.
inline double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
