/*
 * Tests a port that gives the host a polling interface to a PumpController on a virtual clock.
 * Every poll moves that clock: an empty poll costs a 2 ms read timeout, and a poll that returns a
 * byte moves it to the byte's arrival. Each byte sent or received takes one byte time on the line,
 * and bytes sent together queue behind each other. Actions scheduled with at() run from inside the
 * poll that reaches their moment. awaitByte and sendRunOfA drive the port the way the host does.
 */
#include "simulated_pump_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Duration = SimulatedPumpPort::Duration;
using Direction = SimulatedPumpPort::Direction;

namespace {

// The time one byte takes on a 19200-baud line, used to predict arrival times.
constexpr Duration byteTime = SimulatedPumpPort::byteTimeAt19200;

// Polls until the expected byte arrives or the port's clock passes the limit,
// discarding everything else, as the host does.
bool awaitByte(SimulatedPumpPort& port, std::uint8_t expected, Duration limit = 3s)
{
    // The deadline is on the port's virtual clock, which each empty poll advances, so the loop
    // always ends.
    const auto deadline = port.now() + limit;
    while (port.now() < deadline) {
        const Poll p = port.pollByte();
        // A failed line never delivers again, so waiting longer is pointless.
        if (p.status == Poll::Status::LineFailed)
            return false;
        if (p.status == Poll::Status::Byte && p.byte == expected)
            return true;
    }
    return false;
}

// Channel A for one second at 4000 steps per second.
void sendRunOfA(SimulatedPumpPort& port)
{
    for (std::uint8_t b : Bytes{5})
        port.sendByte(b);
    // A failed ASSERT here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(awaitByte(port, 10));
    port.sendByte(10);
    ASSERT_TRUE(awaitByte(port, 20));
    const Bytes block{0x01, 0xF4, 0, 0, 0, 100, 0, 8};
    for (std::size_t i = 0; i < block.size(); ++i) {
        port.sendByte(block[i]);
        // The pump acknowledges block byte i with i + 1.
        ASSERT_TRUE(awaitByte(port, std::uint8_t(i + 1)));
    }
    // The start command is sent without waiting, so the caller can time and await the run's
    // replies.
    port.sendByte(15);
}

TEST(SimulatedPumpPort, EmptyPollTakesTheReadTimeOut)
{
    SimulatedPumpPort port;
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    // Two empty polls of 2 ms each; the clock starts at the default time_point.
    EXPECT_EQ(port.elapsed(), 4ms);
    EXPECT_EQ(port.now(), std::chrono::steady_clock::time_point{} + 4ms);
    EXPECT_EQ(port.pollCount(), 2);
}

TEST(SimulatedPumpPort, ReplyArrivesAfterTheBytesCrossTheLine)
{
    SimulatedPumpPort port;
    port.sendByte(5);
    const Poll p = port.pollByte();
    ASSERT_EQ(p.status, Poll::Status::Byte);
    EXPECT_EQ(p.byte, 10);
    // The 5 takes one byte time to reach the pump, and the 10 takes one to come back.
    EXPECT_EQ(port.elapsed(), 2 * byteTime);
    EXPECT_EQ(port.pollCount(), 1);
}

TEST(SimulatedPumpPort, SlowReplyComesOnALaterPoll)
{
    PumpControllerOptions options;
    // The first two polls end at 2 ms and 4 ms with nothing; the third gets the reply that left 4
    // ms after the probe arrived.
    options.replyDelay = 4ms;
    SimulatedPumpPort port(options);
    port.sendByte(5);
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    EXPECT_EQ(port.pollByte().byte, 10);
    EXPECT_EQ(port.elapsed(), 4ms + 2 * byteTime);
}

TEST(SimulatedPumpPort, ByteAlreadyDueComesAtOnce)
{
    SimulatedPumpPort port;
    // With zero byte time both replies are already due, so neither poll advances the clock.
    port.setByteTime(0ns);
    port.sendByte(5);
    port.sendByte(20);
    EXPECT_EQ(port.pollByte().byte, 10);
    EXPECT_EQ(port.pollByte().byte, 30);
    EXPECT_EQ(port.elapsed(), 0ns);
}

TEST(SimulatedPumpPort, BytesSentTogetherQueueOnTheLine)
{
    SimulatedPumpPort port;
    port.sendByte(5);
    port.sendByte(5);
    // The first 5 arrives at one byte time and its reply at two; the second 5 arrives at two byte
    // times and its reply at three.
    EXPECT_EQ(port.pollByte().byte, 10);
    EXPECT_EQ(port.pollByte().byte, 10);
    // The second probe reaches the pump one byte time after the first.
    EXPECT_EQ(port.elapsed(), 3 * byteTime);
}

TEST(SimulatedPumpPort, RunLastsItsDurationInVirtualTime)
{
    SimulatedPumpPort port;
    sendRunOfA(port);
    // Taken just after the 15 is sent, before it has crossed the line.
    const Duration startedAt = port.elapsed();
    ASSERT_TRUE(awaitByte(port, 30));
    EXPECT_EQ(port.receivedBytes(), (Bytes{10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 31, 30}));
    EXPECT_EQ(port.sentBytes(), (Bytes{5, 10, 0x01, 0xF4, 0, 0, 0, 100, 0, 8, 15}));
    // 15 reaches the pump one byte time after it is sent; 31 and 30 each take a byte time back.
    EXPECT_EQ(port.elapsed() - startedAt, 1s + 3 * byteTime);
    // 4000 steps per second for one second.
    EXPECT_EQ(port.pump().positionSteps(Channel::A), 4000);
}

TEST(SimulatedPumpPort, ActionRunsAtItsMomentFromWithinAPoll)
{
    SimulatedPumpPort port;
    sendRunOfA(port);
    // The stop is scheduled for 300 ms of virtual time, before the one-second run ends.
    port.at(300ms, [&port] { port.sendByte(20); });
    ASSERT_TRUE(awaitByte(port, 30));
    EXPECT_EQ(port.elapsed(), 300ms + 2 * byteTime);
    const auto& traffic = port.traffic();
    const auto stop = std::find_if(traffic.begin(), traffic.end(), [](const auto& b) { return b.byte == 20 && b.direction == Direction::HostToPump; });
    ASSERT_NE(stop, traffic.end());
    EXPECT_EQ(stop->at, 300ms);
    EXPECT_EQ(traffic.back(), (SimulatedPumpPort::LineByte{Direction::PumpToHost, 300ms + 2 * byteTime, 30}));
    // A run stopped early never sends its 31.
    EXPECT_FALSE(awaitByte(port, 31, 2s));
}

TEST(SimulatedPumpPort, ActionsRunInTimeOrder)
{
    SimulatedPumpPort port;
    std::vector<int> order;
    // The first poll reaches 2 ms and runs only the 1 ms action; by the third poll both 5 ms
    // actions have run, in the order they were scheduled.
    port.at(5ms, [&] { order.push_back(2); });
    port.at(1ms, [&] { order.push_back(1); });
    port.at(5ms, [&] { order.push_back(3); });
    port.pollByte();
    EXPECT_EQ(order, (std::vector<int>{1}));
    port.pollByte();
    port.pollByte();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SimulatedPumpPort, SilentPumpLeavesEveryPollEmpty)
{
    PumpControllerOptions options;
    options.faults.silent = true;
    SimulatedPumpPort port(options);
    port.sendByte(5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    // Ten empty polls of 2 ms each.
    EXPECT_EQ(port.elapsed(), 20ms);
}

TEST(SimulatedPumpPort, NoiseComesBetweenReplies)
{
    PumpControllerOptions options;
    options.faults.noisePerSecond = 500;
    SimulatedPumpPort port(options);
    sendRunOfA(port);
    ASSERT_TRUE(awaitByte(port, 30));
    const Bytes received = port.receivedBytes();
    // Over a second at 500 per second, well over 100 noise bytes arrive, yet the run's 31 still
    // comes just once.
    EXPECT_GT(std::count(received.begin(), received.end(), 0x55), 100);
    EXPECT_EQ(std::count(received.begin(), received.end(), 31), 1);
}

TEST(SimulatedPumpPort, HungUpLineFails)
{
    PumpControllerOptions options;
    options.faults.hangUpAfter = 5ms;
    SimulatedPumpPort port(options);
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    EXPECT_EQ(port.pollByte().status, Poll::Status::Empty);
    // The first two polls end at 2 ms and 4 ms; the third stops at the 5 ms hang-up instead of
    // running to 6 ms.
    EXPECT_EQ(port.pollByte().status, Poll::Status::LineFailed);
    EXPECT_EQ(port.elapsed(), 5ms);
    port.sendByte(5);
    // Once failed, the line stays failed, even after a send.
    EXPECT_EQ(port.pollByte().status, Poll::Status::LineFailed);
}

TEST(SimulatedPumpPort, HangUpAtAMomentOfTheRun)
{
    SimulatedPumpPort port;
    sendRunOfA(port);
    const auto moment = port.now() + 100ms;
    // This form of at() takes a clock time rather than an offset; the poll that reaches it ends
    // exactly there.
    port.at(moment, [&port] { port.hangUp(); });
    Poll p;
    do
        p = port.pollByte();
    while (p.status == Poll::Status::Empty);
    EXPECT_EQ(p.status, Poll::Status::LineFailed);
    EXPECT_EQ(port.now(), moment);
    EXPECT_EQ(port.pollByte().status, Poll::Status::LineFailed);
}

} // namespace
