#pragma once

#include <string>
#include <vector>

// Starts a program with the benchmark's environment, less any QT_QPA_PLATFORM
// and less the variables the given entries ("NAME=value") set, plus those
// entries. Its standard error, and its standard output unless stdoutFd is
// given, are appended to the output file. Gives its pid, or -1.
int spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& output,
               int stdoutFd = -1);

// Whether the child has ended (reaped then, and the pid becomes -1).
bool childEnded(int& pid);

// On SIGINT, SIGTERM or SIGHUP every child still running is asked to end first.
void endChildrenOnSignals();

// Waits up to the grace time for the child to end, then kills it; false when
// it had to be killed. The pid becomes -1.
bool endChild(int& pid, double graceSeconds);
