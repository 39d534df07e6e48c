#pragma once

#include <functional>
#include <string>

#include "job_thread.h"
#include "port_open_result.h"

// The job thread over a real serial line: its port is a SerialPumpPort, made on
// the job thread, and every job and every open runs there too.
class SerialLink : public JobThread {
public:
    using Opened = std::function<void(const PortOpenResult&)>;

    SerialLink();

    // Opens and configures the named port on the job thread, after the jobs
    // posted before it, and returns at once: `opened` is called there with the
    // outcome and, for a failure, the reason. A device may take seconds to open.
    void open(const std::string& portName, Opened opened);
    // The same, waiting for the outcome: for a program without an event loop.
    PortOpenResult open(const std::string& portName);
    // The name last given to open(), opened or not; empty before. The thread
    // that opens only.
    const std::string& portName() const { return portName_; }

private:
    std::string portName_;
};
