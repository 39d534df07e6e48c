// Starts the built pump-simulator and talks to it over its pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "simulator_process.h"

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

bool waitReadable(int fd, std::chrono::milliseconds limit)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, int(limit.count())) > 0;
}

int openRaw(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B19200);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Reads until the expected byte arrives; gives every byte read, or stops at the limit.
Bytes readUntil(int fd, std::uint8_t expected, std::chrono::milliseconds limit = 3s)
{
    Bytes got;
    std::uint8_t b = 0;
    while (waitReadable(fd, limit) && read(fd, &b, 1) == 1) {
        got.push_back(b);
        if (b == expected)
            break;
    }
    return got;
}

Bytes exchange(int fd, std::uint8_t command, std::uint8_t reply)
{
    EXPECT_EQ(write(fd, &command, 1), 1);
    return readUntil(fd, reply);
}

TEST(PumpSimulatorProgram, AnswersTheProbeAndRunsAChannel)
{
    SimulatorProcess sim({"--speed", "20"});
    const std::string path = sim.devicePath();
    ASSERT_FALSE(path.empty());
    const int fd = openRaw(path);
    ASSERT_GE(fd, 0) << path;

    EXPECT_EQ(exchange(fd, 5, 10), Bytes{10});
    EXPECT_EQ(exchange(fd, 10, 20), Bytes{20});
    // count 500, one second, prescaler 8
    const Bytes block{0x01, 0xF4, 0, 0, 0, 100, 0, 8};
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(exchange(fd, block[i], std::uint8_t(i + 1)), Bytes{std::uint8_t(i + 1)});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(fd, 15, 30), (Bytes{31, 30}));
    // One pump second at speed 20 takes 50 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    // The host may close the port and open it again.
    close(fd);
    const int again = openRaw(path);
    ASSERT_GE(again, 0);
    EXPECT_EQ(exchange(again, 5, 10), Bytes{10});
    close(again);

    EXPECT_EQ(sim.terminate(), 0);
}

TEST(PumpSimulatorProgram, HangsUpTheLineWhenTold)
{
    SimulatorProcess sim({"--hang-up-after", "0.2"});
    const int fd = openRaw(sim.devicePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, 5, 10), Bytes{10});
    EXPECT_EQ(sim.waitForExit(3s), 0);
    std::uint8_t b = 0;
    EXPECT_LE(read(fd, &b, 1), 0);  // the host's read sees the line gone
    close(fd);
}

// With --pace no reply comes sooner than on a real 19200-baud line: the command
// takes a byte time to reach the pump and the reply another one back. The byte
// log gives both with monotonic times.
TEST(PumpSimulatorProgram, PacedRepliesTakeTheirTimeOnTheLineAndAreLogged)
{
    char logPath[] = "/tmp/pump-simulator-bytes-XXXXXX";
    const int logFd = mkstemp(logPath);
    ASSERT_GE(logFd, 0);
    close(logFd);
    SimulatorProcess sim({"--pace", "--byte-log", logPath});
    const int fd = openRaw(sim.devicePath());
    ASSERT_GE(fd, 0);

    for (int probe = 0; probe < 3; ++probe) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(fd, 5, 10), Bytes{10});
        EXPECT_GE(std::chrono::steady_clock::now() - sent, 2 * 520'833ns);
    }
    close(fd);
    EXPECT_EQ(sim.terminate(), 0);

    std::ifstream log(logPath);
    std::vector<std::pair<double, std::string>> lines;
    double at = 0;
    std::string direction;
    unsigned byte = 0;
    while (log >> at >> direction >> byte)
        lines.emplace_back(at, direction + " " + std::to_string(byte));
    unlink(logPath);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i].second, "in 5");
        EXPECT_EQ(lines[i + 1].second, "out 10");
        EXPECT_GE(lines[i + 1].first - lines[i].first, 2 * 520.833e-6);
    }
}

TEST(PumpSimulatorProgram, RefusesAnUnknownOption)
{
    SimulatorProcess sim({"--no-such-option"});
    EXPECT_EQ(sim.waitForExit(3s), 2);
}

} // namespace
