#include "simulator_process.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The highest niceness: the simulated pump is woken before anything else.
constexpr int PROCESSOR_PRIORITY = -20;

std::string readLine(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        if (left <= 0ms || poll(&p, 1, int(left.count())) <= 0 || read(fd, &c, 1) != 1 || c == '\n')
            return line;
        line += c;
    }
}

// A host killed while it held the device, or while it opened it (an empty
// file, which keeps the device "busy" for half a minute), leaves the serial
// library's lock files. They are removed while the simulator still holds the
// pseudo-terminal, so that the next test given the same device can open it.
void removeSerialLock(const std::string& device)
{
    const std::string prefix = "/dev/";
    if (device.rfind(prefix, 0) != 0)
        return;
    std::string name = device.substr(prefix.size());
    std::replace(name.begin(), name.end(), '/', '_');
    std::error_code ignored;
    for (const char* folder : {"/var/lock/", "/run/lock/"}) {
        const std::string lock = folder + ("LCK.." + name);
        std::filesystem::remove(lock, ignored);
        // The mark of a removal of a stale lock that was cut short.
        std::filesystem::remove(lock + ".rmlock", ignored);
    }
}

} // namespace

SimulatorProcess::SimulatorProcess(std::vector<std::string> options)
{
    // Simulators start from several threads at once, each with a log of its own.
    static std::atomic<int> started = 0;
    logPath_ = "/tmp/pump-simulator-" + std::to_string(getpid()) + "-" + std::to_string(++started) + ".log";
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    options.insert(options.begin(), PUMP_SIMULATOR_PATH);
    std::vector<char*> argv;
    for (auto& option : options)
        argv.push_back(option.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, PUMP_SIMULATOR_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A real pump's controller answers on a processor of its own; the simulated
    // one shares the machine with the host, the tests and whatever else runs.
    // Where the account may (root, as CI runs), it goes first, so that a busy
    // machine does not make it miss the probe's 20 ms as no pump would.
    if (pid_ > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), PROCESSOR_PRIORITY);
    close(out[1]);
    if (pid_ > 0)
        devicePath_ = readLine(out[0], 5s);
    close(out[0]);
}

SimulatorProcess::~SimulatorProcess()
{
    removeSerialLock(devicePath_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(logPath_.c_str());
}

void SimulatorProcess::switchOff()
{
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

void SimulatorProcess::switchOn()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

int SimulatorProcess::terminate(std::chrono::milliseconds limit)
{
    if (pid_ > 0)
        kill(pid_, SIGTERM);
    return waitForExit(limit);
}

int SimulatorProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return -1;
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

std::string SimulatorProcess::log() const
{
    std::ifstream file(logPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool SimulatorProcess::waitForLog(const std::string& text, std::chrono::milliseconds limit) const
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
