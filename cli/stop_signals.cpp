/*
 * The constructor opens a nonblocking pipe and installs one handler for SIGINT, SIGTERM and
 * SIGHUP. The handler writes one byte to the write end, and take drains the read end. The write
 * end sits in a file-scope variable because that is all the handler can reach.
 */
#include "stop_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t writeEnd = -1;

void onStopSignal(int)
{
    // errno is saved and restored so the interrupted code does not see the handler's write change
    // it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

StopSignals::StopSignals()
{
    // If the pipe cannot be made, no handler is installed.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    setHandler(onStopSignal);
}

StopSignals::~StopSignals()
{
    // The default action returns before the pipe is closed.
    setHandler(SIG_DFL);
    writeEnd = -1;
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

bool StopSignals::take()
{
    bool any = false;
    char bytes[16];
    // The nonblocking read ends the loop once the pipe is empty, so several signals give a single
    // true.
    while (::read(pipe_[0], bytes, sizeof bytes) > 0)
        any = true;
    return any;
}
