#pragma once

// What a test looks at once it has killed a program that drove
// pump-simulator: the pump idle again, and the run history accepted whole by
// pump-history verify (PUMP_HISTORY_PATH).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "child_program.h"
#include "scratch_folder.h"
#include "simulator_process.h"

inline std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether the simulated pump has ended every run it started (a start command
// in, a run's end out): a pump whose host was killed runs on to the run's
// end, as a real one does. Needs the simulator's --verbose log.
inline bool pumpIdle(const SimulatorProcess& simulator)
{
    const std::string log = simulator.log();
    return occurrences(log, "host -> pump  15 (0x0F)") == occurrences(log, "pump -> host  30 (0x1E)");
}

// Waits until the pump is idle; false when it is not in time.
inline bool waitForPumpIdle(const SimulatorProcess& simulator, std::chrono::seconds limit = std::chrono::seconds(30))
{
    for (const auto end = std::chrono::steady_clock::now() + limit; !pumpIdle(simulator);) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline void expectHistoryVerifies(const ScratchFolder& scratch)
{
    const pid_t pid = startProgram({PUMP_HISTORY_PATH, "verify"}, {"XDG_DATA_HOME=" + scratch.folder},
                                   scratch.file("verify.out"), scratch.file("verify.err"));
    EXPECT_EQ(exitStatusOf(pid), 0) << readAll(scratch.file("verify.out")) << readAll(scratch.file("verify.err"));
}
