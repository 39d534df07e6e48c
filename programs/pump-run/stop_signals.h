#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a shutdown, a logout or a closed
// terminal) turned into bytes on a pipe (the self-pipe trick): the handler only
// writes the signal's number, and the program's own loop reads the pipe and
// acts. One instance at a time; the handlers are in place for its lifetime.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a signal came.
    int fd() const { return pipe_[0]; }
    // Reads what the signals wrote: the number of the last signal, 0 for none.
    int take();
    // Ends the process as the signal would have without the handler, so that
    // whoever waits for it sees which signal ended it.
    [[noreturn]] static void dieOf(int signal);

private:
    int pipe_[2] = {-1, -1};
};
