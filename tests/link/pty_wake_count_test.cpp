// While a run waits for the pump's events, the link thread sleeps: it must not
// wake more than a few times a second (2 ms polls woke it about 475 times).
// Prints the figure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

#include "job_flags.h"
#include "job_runner.h"
#include "pump_port.h"
#include "recording_events.h"
#include "serial_link.h"
#include "simulator_process.h"

namespace {

using namespace std::chrono;

// Voluntary and involuntary context switches of one thread of this process so far.
long contextSwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

bool waitForCall(const RecordingEvents& events, const std::string& call, milliseconds limit)
{
    for (const auto until = steady_clock::now() + limit; steady_clock::now() < until;) {
        for (const auto& made : events.calls())
            if (made == call)
                return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(PtyWakeCount, LinkThreadSleepsWhileARunWaitsForEvents)
{
    SimulatorProcess simulator({});
    SerialLink link;
    ASSERT_TRUE(link.open(simulator.devicePath()));
    std::promise<pid_t> linkThread;
    link.post([&linkThread](PumpPort&) { linkThread.set_value(gettid()); });
    const pid_t thread = linkThread.get_future().get();

    JobFlags flags;
    RecordingEvents events;
    events.watch(flags);
    events.select(Channel::A, 1);
    JobRunner runner(flags, events, link);
    runner.startRunJob({RunPlan{500, 8, 60}, RunPlan{}});
    ASSERT_TRUE(waitForCall(events, "timer A start", 5s));

    constexpr auto span = 2s;
    const long before = contextSwitches(thread);
    std::this_thread::sleep_for(span);
    const long during = contextSwitches(thread) - before;
    runner.stop();
    EXPECT_TRUE(waitForCall(events, "message Program Terminated", 5s));

    const double perSecond = double(during) / duration<double>(span).count();
    std::printf("link thread while a run waits for events: %ld context switches in %.0f s, %.1f per second\n", during,
                duration<double>(span).count(), perSecond);
    EXPECT_LE(perSecond, 5.0);
    link.waitUntilIdle();
}

} // namespace
