/*
 * Starts helper programs with posix_spawn, an adjusted environment and redirected output, and
 * keeps their pids in a small table so a signal handler can send them SIGTERM; childEnded and
 * endChild later reap them and clear their slots.
 */
#include "child_process.h"

#include "monotonic.h"

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The children alive now, for a signal handler to end them.
volatile std::sig_atomic_t liveChildren[8] = {};

void remember(int pid)
{
    for (auto& slot : liveChildren)
        if (slot == 0)
            return void(slot = pid);
}

void forget(int pid)
{
    for (auto& slot : liveChildren)
        if (slot == pid)
            slot = 0;
}

void endChildrenAndDie(int signal)
{
    for (auto& slot : liveChildren)
        if (slot > 0)
            kill(slot, SIGTERM);
    // Restoring the default action before raising again ends the process with that signal's usual
    // status instead of re-entering this handler.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

void endChildrenOnSignals()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, endChildrenAndDie);
}

int spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& output,
               int stdoutFd)
{
    // A variable the child is given replaces the inherited one of that name:
    // the C library's getenv takes the first of two.
    const auto given = [&extraEnv](const std::string& entry) {
        // The name keeps its "=", so "PATH=" matches only PATH and not a longer name that starts
        // with PATH.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return name == "QT_QPA_PLATFORM="
            || std::ranges::any_of(extraEnv, [&name](const std::string& e) { return e.starts_with(name); });
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!given(*e))
            env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    // args[0] is used as a path as it stands, with no search of PATH.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    remember(pid);
    return pid;
}

bool childEnded(int& pid)
{
    if (pid <= 0)
        return true;
    // WNOHANG gives 0 while the child runs; a reaped pid and an error both count as ended.
    if (waitpid(pid, nullptr, WNOHANG) == 0)
        return false;
    forget(pid);
    pid = -1;
    return true;
}

bool endChild(int& pid, double graceSeconds)
{
    const double deadline = monotonicNow() + graceSeconds;
    while (!childEnded(pid)) {
        // Polled every 10 ms; once past the deadline the child is killed and waited for without
        // WNOHANG, so it is reaped before false is returned.
        if (monotonicNow() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            forget(pid);
            pid = -1;
            return false;
        }
        usleep(10'000);
    }
    return true;
}

