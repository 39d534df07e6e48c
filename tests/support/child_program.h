#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The settings given, then every inherited variable they do not set.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& environment)
{
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& setting : environment)
            replaced = replaced || setting.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(variable);
    }
    return env;
}

// Starts a program as a child of the test; args[0] is its path. Each NAME=VALUE
// of `environment` replaces the test's own variable of that name, the rest is
// inherited. Its standard output and error go to these files, made or emptied.
// The child's id, or -1 when it could not be started.
inline pid_t startProgram(std::vector<std::string> args, const std::vector<std::string>& environment,
                          const std::string& outPath, const std::string& errPath)
{
    std::vector<std::string> env = childEnvironment(environment);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a child to end: its exit status, or 128 + the signal that ended it.
inline int exitStatusOf(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
