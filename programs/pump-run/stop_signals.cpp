/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that writes the signal's number as a single
 * byte to a non-blocking pipe. The program's loop waits on fd() and drains the pipe with take().
 * The constructor installs the handlers only when the pipe opened, and the destructor and dieOf
 * put the default action back.
 */
#include "stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t writeEnd = -1;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int signal)
{
    // write may change errno, and the interrupted code could be about to read it.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : STOP_SIGNALS)
        sigaction(signal, &action, nullptr);
}

} // namespace

StopSignals::StopSignals()
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    setHandler(onStopSignal);
}

StopSignals::~StopSignals()
{
    setHandler(SIG_DFL);
    writeEnd = -1;
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

int StopSignals::take()
{
    int last = 0;
    char bytes[16];
    for (ssize_t got; (got = ::read(pipe_[0], bytes, sizeof bytes)) > 0;)
        last = bytes[got - 1];
    return last;
}

void StopSignals::dieOf(int signal)
{
    setHandler(SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}
