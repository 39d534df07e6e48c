// Whole jobs over a real pseudo-terminal: the serial link on one side, the
// pump-simulator program on the other. Also prints what the line costs: the
// transfer time, the delay from an event byte to the job acting on it, and
// the CPU time a run takes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <sys/resource.h>

#include "pty_rig.h"

namespace {

using namespace std::chrono;
using Calls = std::vector<std::string>;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double millisecondsBetween(steady_clock::time_point from, steady_clock::time_point to)
{
    return duration<double, std::milli>(to - from).count();
}

// The time of the first recorded call with this text.
steady_clock::time_point timeOf(const RecordingEvents& events, const std::string& call)
{
    const auto calls = events.calls();
    const auto times = events.times();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call)
            return times[i];
    ADD_FAILURE() << "no call " << call;
    return {};
}

// The simulator's wall time (seconds since its start) of the first logged byte.
double loggedAt(const std::string& log, const char* direction, int byte)
{
    std::istringstream lines(log);
    const std::string tail = std::string(direction) + " " + (byte < 10 ? "  " : byte < 100 ? " " : "") + std::to_string(byte);
    for (std::string line; std::getline(lines, line);)
        if (line.find(tail) != std::string::npos)
            return std::stod(line);
    ADD_FAILURE() << "not logged: " << tail;
    return 0;
}

TEST(PtyJobsTest, WholeRunOfBothChannels)
{
    PtyRig rig({"--verbose"});
    ASSERT_TRUE(rig.open());
    rig.events.select(Channel::A, 1);
    rig.events.select(Channel::B, 1);

    const auto posted = steady_clock::now();
    rig.runner.startRunJob({RunPlan{500, 8, 2}, RunPlan{1000, 64, 1}});
    rig.link.waitUntilIdle();

    EXPECT_EQ(rig.events.calls(),
              (Calls{"status A Moving Forward", "box B off", "status B Moving Forward", "box A off", "timer A start",
                     "timer B start", "status B Program Completed", "status A Program Completed", "timer A stop",
                     "timer B stop", "time A 00 : 00 : 00 ", "time B 00 : 00 : 00 ", "status B Program Completed",
                     "status A Program Completed", "message Program Completed", "box A on", "box B on"}));
    EXPECT_FALSE(rig.flags.runActive);

    const auto started = timeOf(rig.events, "timer A start");
    const auto movingA = timeOf(rig.events, "status A Moving Forward");
    const auto movingB = timeOf(rig.events, "status B Moving Forward");
    // The pump ends B's run 1 s and A's 2 s after it receives the start byte.
    const double lagB = millisecondsBetween(started, timeOf(rig.events, "status B Program Completed")) - 1000;
    const double lagA = millisecondsBetween(started, timeOf(rig.events, "status A Program Completed")) - 2000;
    rig.simulator.terminate();
    const std::string log = rig.simulator.log();
    const double pumpSpan = (loggedAt(log, "pump -> host", 32) - loggedAt(log, "host -> pump", 15)) * 1000;
    const double lagLogged = millisecondsBetween(started, timeOf(rig.events, "status B Program Completed")) - pumpSpan;
    std::printf("probe + two-channel transfer: %.2f ms (one channel: %.2f ms)\n", millisecondsBetween(posted, movingB),
                millisecondsBetween(movingA, movingB));
    // Figures, not checks: how fast the job is on this machine now is the
    // benchmark's to measure; the order of the calls above is what holds.
    std::printf("event byte to job acting: %.2f ms (B), %.2f ms (A); from the simulator's log: %.2f ms\n", lagB, lagA,
                lagLogged);
}

TEST(PtyJobsTest, WholeHomingOfChannelA)
{
    PtyRig rig({"--start-mm", "1"});
    ASSERT_TRUE(rig.open());
    rig.events.select(Channel::A, 1);
    rig.runner.startHomeJob();
    rig.link.waitUntilIdle();
    EXPECT_EQ(rig.events.calls(), (Calls{"status A Moving Return", "status B Ready", "box A off",
                                      "status A Program Completed", "status B Program Completed", "box A on",
                                      "box B on", "message Program Completed"}));
    EXPECT_FALSE(rig.flags.homeActive);
}

TEST(PtyJobsTest, StopDuringARun)
{
    PtyRig rig({});
    ASSERT_TRUE(rig.open());
    rig.events.select(Channel::B, 1);
    rig.runner.startRunJob({RunPlan{}, RunPlan{1000, 64, 30}});
    ASSERT_TRUE(rig.events.waitForCall("timer B start"));
    rig.runner.stop();
    rig.link.waitUntilIdle();
    EXPECT_EQ(rig.events.calls(), (Calls{"status B Moving Forward", "box A off", "timer B start", "timer A stop",
                                      "timer B stop", "status B Program Terminated", "status A Program Terminated",
                                      "message Program Terminated", "box A on", "box B on"}));
    EXPECT_FALSE(rig.flags.runActive);
}

// CPU cost of following a run: PUMP_PTY_CPU_SECONDS long (default 5 s).
TEST(PtyJobsTest, CpuTimeOfARun)
{
    const char* configured = std::getenv("PUMP_PTY_CPU_SECONDS");
    const std::uint32_t seconds = configured ? std::uint32_t(std::atoi(configured)) : 5;
    PtyRig rig({});
    ASSERT_TRUE(rig.open());
    rig.events.select(Channel::A, 1);
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = steady_clock::now();
    rig.runner.startRunJob({RunPlan{500, 8, seconds}, RunPlan{}});
    rig.link.waitUntilIdle();
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = duration<double>(steady_clock::now() - wallBefore).count();
    std::printf("run of %u s: %.3f s wall, %.3f s CPU (user+system), %.2f %% of a core, %.2f s per minute\n", seconds,
                wall, cpu, 100 * cpu / wall, 60 * cpu / wall);
    EXPECT_EQ(rig.events.calls().back(), "box B on");
    EXPECT_LT(cpu / wall, 0.5);
}

} // namespace
