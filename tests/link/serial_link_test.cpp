#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "job_flags.h"
#include "job_runner.h"
#include "pump_port.h"
#include "recording_events.h"
#include "pseudo_terminal.h"
#include "serial_link.h"
#include "serial_pump_port.h"

namespace {

// A port that cannot be opened leaves a link on which every job ends as
// "Device not connected", after about ten polls of 2 ms.
TEST(SerialLinkTest, UnopenedPortEndsTheJobAsNotConnected)
{
    SerialLink link;
    EXPECT_FALSE(link.open("/nonexistent/pump-port"));

    JobFlags flags;
    RecordingEvents events;
    events.watch(flags);
    events.select(Channel::A, 1);
    JobRunner runner(flags, events, link);
    const auto start = std::chrono::steady_clock::now();
    runner.startHomeJob();
    link.waitUntilIdle();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(events.calls(), (std::vector<std::string>{"status B Device not connected",
                                                         "status A Device not connected",
                                                         "message Device not connected"}));
    EXPECT_FALSE(flags.homeActive);
    EXPECT_GE(took, std::chrono::milliseconds(18));
    EXPECT_LT(took, std::chrono::seconds(2));
}

// The pump end of a pseudo-terminal, answering bytes on its own thread.
class PtyPump {
public:
    PtyPump() { pty_.makeRaw(); }
    ~PtyPump()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::string devicePath() const { return pty_.path(); }

    // Answers each received byte with answer(byte): a byte to send, or -1 to hang up.
    void serve(std::function<int(std::uint8_t)> answer)
    {
        thread_ = std::thread([this, answer] {
            std::uint8_t b = 0;
            while (read(pty_.fd(), &b, 1) == 1) {
                const int reply = answer(b);
                if (reply < 0) {
                    pty_.hangUp();
                    return;
                }
                const auto out = static_cast<std::uint8_t>(reply);
                if (reply > 0 && write(pty_.fd(), &out, 1) != 1)
                    return;
            }
        });
    }

private:
    PseudoTerminal pty_;
    std::thread thread_;
};

std::vector<std::string> homeOverPty(PtyPump& pump, std::function<int(std::uint8_t)> answer, JobFlags& flags)
{
    SerialLink link;
    EXPECT_TRUE(link.open(pump.devicePath()));
    pump.serve(std::move(answer));
    RecordingEvents events;
    events.watch(flags);
    events.select(Channel::B, 1);
    JobRunner runner(flags, events, link);
    runner.startHomeJob();
    link.waitUntilIdle();
    return events.calls();
}

TEST(SerialLinkTest, HomingOverAPseudoTerminal)
{
    PtyPump pump;
    JobFlags flags;
    const auto calls = homeOverPty(pump, [](std::uint8_t b) { return b == 5 ? 10 : b == 27 ? 50 : 0; }, flags);
    EXPECT_EQ(calls, (std::vector<std::string>{"status B Moving Return", "status A Ready", "box B off",
                                               "status A Program Completed", "status B Program Completed",
                                               "box A on", "box B on", "message Program Completed"}));
    EXPECT_FALSE(flags.homeActive);
}

TEST(SerialLinkTest, HangUpEndsTheJobAtOnce)
{
    PtyPump pump;
    JobFlags flags;
    const auto start = std::chrono::steady_clock::now();
    const auto calls = homeOverPty(pump, [](std::uint8_t b) { return b == 5 ? 10 : -1; }, flags);
    EXPECT_EQ(calls, (std::vector<std::string>{"status B Moving Return", "status A Ready", "box B off",
                                               "status B Device not connected", "status A Device not connected",
                                               "message Device not connected", "box B on"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(flags.homeActive);
}

// A port made when no descriptor is left for its wake-up handle, which STOP
// needs to end a wait, says why and does not open, also once descriptors are free.
TEST(SerialLinkTest, PortWithoutItsWakeUpHandleRefusesToOpen)
{
    PseudoTerminal device;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    SerialPumpPort port;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    const PortOpenResult opened = port.open(device.path());
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.reason, device.path() + ": no wake-up handle for STOP: Too many open files");
}

// The port is held exclusively: a second link cannot open it.
TEST(SerialLinkTest, SecondOpenOfTheSamePortFails)
{
    PtyPump pump;
    SerialLink first;
    ASSERT_TRUE(first.open(pump.devicePath()));
    SerialLink second;
    EXPECT_FALSE(second.open(pump.devicePath()));
}

} // namespace
