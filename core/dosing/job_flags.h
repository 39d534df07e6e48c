#pragma once

#include <atomic>

// Shared by the console thread and the one job thread; plain atomic flags are
// enough, since each is a single yes/no that readers poll.
struct JobFlags {
    std::atomic<bool> runActive{false};
    std::atomic<bool> homeActive{false};
    std::atomic<bool> stopRequested{false};

    bool jobActive() const { return runActive.load() || homeActive.load(); }
};
