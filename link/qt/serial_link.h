#pragma once

#include <string>

#include "job_thread.h"
#include "port_open_result.h"

// The job thread over a real serial line: its port is a SerialPumpPort, made on
// the job thread, and every job and every open runs there too.
class SerialLink : public JobThread {
public:
    SerialLink();

    // Opens and configures the named port on the job thread and waits for the
    // outcome, with the reason for a failure.
    PortOpenResult open(const std::string& portName);
    // The name last given to open(), opened or not; empty before. The thread
    // that opens only.
    const std::string& portName() const { return portName_; }

private:
    std::string portName_;
};
