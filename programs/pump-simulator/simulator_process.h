#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// The built pump-simulator program as a child process of a test or the
// benchmark. Started with posix_spawn rather than QProcess, whose start
// confuses ThreadSanitizer.
class SimulatorProcess {
public:
    // Starts it with these options and reads the device path it prints first.
    explicit SimulatorProcess(std::vector<std::string> options);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The first line the simulator printed; empty when it printed none in time.
    const std::string& devicePath() const { return devicePath_; }

    // Stops and continues the process: a pump switched off and on again while
    // its line stays up.
    void switchOff();
    void switchOn();

    // Asks it to end; its exit status, or -1 when it did not end in time.
    int terminate(std::chrono::milliseconds limit = std::chrono::seconds(5));
    int waitForExit(std::chrono::milliseconds limit);

    // What it has written to its standard error so far (its --verbose log).
    std::string log() const;
    // Waits until its log holds the text; false when it does not in time.
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    pid_t pid_ = -1;
    std::string devicePath_;
    std::string logPath_;
};
