// Starts the built pump-simulator and talks to it over its pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

class SimulatorProcess {
public:
    explicit SimulatorProcess(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        args.insert(args.begin(), PUMP_SIMULATOR_PATH);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, PUMP_SIMULATOR_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        stdout_ = out[0];
    }

    ~SimulatorProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
    }

    // The first line the simulator prints: the path to open.
    std::string firstLine()
    {
        std::string line;
        char c = 0;
        while (waitReadable(stdout_, 5s) && read(stdout_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // Sends SIGTERM and gives the exit status, or -1 if it did not end in time.
    int terminate()
    {
        kill(pid_, SIGTERM);
        return waitForExit(5s);
    }

    int waitForExit(std::chrono::milliseconds limit)
    {
        for (auto waited = 0ms; waited < limit; waited += 10ms) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10'000);
        }
        return -1;
    }

    static bool waitReadable(int fd, std::chrono::milliseconds limit)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, int(limit.count())) > 0;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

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
    while (SimulatorProcess::waitReadable(fd, limit) && read(fd, &b, 1) == 1) {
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
    const std::string path = sim.firstLine();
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
    const int fd = openRaw(sim.firstLine());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, 5, 10), Bytes{10});
    EXPECT_EQ(sim.waitForExit(3s), 0);
    std::uint8_t b = 0;
    EXPECT_LE(read(fd, &b, 1), 0);  // the host's read sees the line gone
    close(fd);
}

TEST(PumpSimulatorProgram, RefusesAnUnknownOption)
{
    SimulatorProcess sim({"--no-such-option"});
    EXPECT_EQ(sim.waitForExit(3s), 2);
}

} // namespace
