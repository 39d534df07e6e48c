#pragma once

// SIGINT, SIGTERM and SIGHUP turned into bytes on a pipe (the self-pipe trick): the
// handler only writes a byte, and the main loop reads the pipe and acts.
// One instance at a time; the handlers are in place for its lifetime.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a signal came.
    int fd() const { return pipe_[0]; }
    // Reads every byte the signals wrote; true when there was one.
    bool take();

private:
    int pipe_[2] = {-1, -1};
};
