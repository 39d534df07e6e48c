#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_program.h"

#include "child_program.h"

// A program started with its standard input and output on a new terminal (a
// pseudo-terminal), as from a shell: the test reads what it prints and types
// to it. Its standard error goes to a file. Killed outright when this goes.
class ProgramOnTerminal {
public:
    ProgramOnTerminal(std::vector<std::string> args, const std::vector<std::string>& environment,
                      const std::string& errPath)
    {
        int terminal = -1;
        if (openpty(&host_, &terminal, nullptr, nullptr, nullptr) != 0)
            return;
        std::vector<std::string> env = childEnvironment(environment);
        std::vector<char*> argv, envp;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, host_);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(terminal);
    }
    ~ProgramOnTerminal()
    {
        killOutright();
        if (host_ >= 0)
            close(host_);
    }
    ProgramOnTerminal(const ProgramOnTerminal&) = delete;
    ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits until what it printed holds the text; false when it does not in time.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (output_.find(text) != std::string::npos)
                return true;
            read(std::chrono::milliseconds(20));
        }
        return output_.find(text) != std::string::npos;
    }
    // What it printed so far.
    const std::string& output()
    {
        read(std::chrono::milliseconds(0));
        return output_;
    }
    // Keys typed on the terminal.
    void type(const std::string& keys) { [[maybe_unused]] const ssize_t n = write(host_, keys.data(), keys.size()); }

    void signal(int number)
    {
        if (pid_ > 0)
            kill(pid_, number);
    }
    void killOutright()
    {
        if (pid_ > 0 && kill(pid_, SIGKILL) == 0)
            exitStatusOf(pid_);
        pid_ = -1;
    }
    // Its exit status (128 + the signal that ended it), or -1 when it did not end in time.
    int waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        for (const auto end = std::chrono::steady_clock::now() + limit; pid_ > 0;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                read(std::chrono::milliseconds(0));
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
            read(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    // Takes what came, waiting up to the time for the first of it.
    void read(std::chrono::milliseconds wait)
    {
        pollfd p{host_, POLLIN, 0};
        char buffer[4096];
        while (host_ >= 0 && poll(&p, 1, int(wait.count())) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(host_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            output_.append(buffer, std::size_t(n));
            wait = std::chrono::milliseconds(0);
        }
    }

    pid_t pid_ = -1;
    int host_ = -1;
    std::string output_;
};
