#pragma once

#include <chrono>
#include <future>

#include "simulated_pump_port.h"

// Holds the job thread at a moment of the simulated pump's virtual time until
// released, so that a test can act or look while the job is under way.
class Gate {
public:
    Gate(SimulatedPumpPort& port, std::chrono::nanoseconds moment)
    {
        port.at(moment, [this] {
            reached_.set_value();
            released_.get_future().wait();
        });
    }
    std::future<void> reached() { return reached_.get_future(); }
    void release() { released_.set_value(); }

private:
    std::promise<void> reached_;
    std::promise<void> released_;
};
