#pragma once

#include <memory>
#include <string>

#include "job_runner.h"

// The link thread over a real serial line (Qt SerialPort). The port object is
// created on, and used only by, the link thread; every job runs there too.
class SerialLink : public JobThread {
public:
    SerialLink();
    ~SerialLink() override;

    // Opens and configures the named port (19200 8N1, exclusive access) on the
    // link thread and waits for the outcome: false when it cannot be opened,
    // with the port's own reason in `failure` when one is given.
    bool open(const std::string& portName, std::string* failure = nullptr);

    void post(std::function<void(PumpPort&)> job) override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};
