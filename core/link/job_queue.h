#pragma once

#include <functional>

class PumpPort;

// Where jobs go: the job thread runs them with its port; tests put in queues
// that keep or count them instead.
class JobQueue {
public:
    virtual ~JobQueue() = default;
    // Hands the job over to run with the link's port; returns at once.
    virtual void post(std::function<void(PumpPort&)> job) = 0;
    // Ends the running job's wait on the line at once, so that it looks at the
    // stop request and the channel selection again. Safe from any thread. A
    // queue whose jobs never wait on a line has nothing to wake.
    virtual void wake() {}
    // Blocks until every job handed over so far has ended. A queue that runs no
    // job itself has nothing to wait for.
    virtual void waitUntilIdle() {}
};
