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
};
