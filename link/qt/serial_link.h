#pragma once

#include <string>

#include "job_thread.h"

// The job thread over a real serial line: its port is a SerialPumpPort, made on
// the job thread, and every job and every open runs there too.
class SerialLink : public JobThread {
public:
    SerialLink();

    // Opens and configures the named port on the job thread and waits for the
    // outcome: false when it cannot be opened, with the port's own reason in
    // `failure` when one is given.
    bool open(const std::string& portName, std::string* failure = nullptr);
};
