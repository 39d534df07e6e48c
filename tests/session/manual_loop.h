#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "session_loop.h"

// The session's thread as a test runs it: posted tasks wait until the test
// runs them, and a countdown ticks when the test says so.
class ManualLoop : public SessionLoop {
public:
    void post(std::function<void()> task) override
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }
    void startCountdown(Countdown countdown, std::function<void()> tick) override
    {
        ticks_[std::size_t(countdown)] = std::move(tick);
        running_[std::size_t(countdown)] = true;
    }
    void stopCountdown(Countdown countdown) override { running_[std::size_t(countdown)] = false; }

    // Runs the posted tasks until the condition holds; false when it does not
    // within the limit. A condition that another thread makes true without
    // posting a task is looked at again every few milliseconds.
    template <class Condition>
    bool runUntil(Condition holds, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            runPending();
            if (holds())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::unique_lock lock(mutex_);
            posted_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                               [this] { return !tasks_.empty(); });
        }
    }
    void runPending()
    {
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks)
            task();
    }
    bool counting(Countdown countdown) const { return running_[std::size_t(countdown)]; }
    // One expiry of the countdown, if it runs.
    void tick(Countdown countdown)
    {
        if (running_[std::size_t(countdown)])
            ticks_[std::size_t(countdown)]();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::array<std::function<void()>, COUNTDOWNS> ticks_;
    std::array<bool, COUNTDOWNS> running_{};
};
