#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "job_console.h"

// A JobConsole that records every call as one line of text, in order:
// "status A Moving Forward", "time A 00 : 00 : 00 ", "box B off", "timer A start",
// "timer B stop", "message Program Completed".
class RecordingConsole : public JobConsole {
public:
    void setStatus(Channel channel, const std::string& text) override;
    void setRemainingTime(Channel channel, const std::string& text) override;
    void enableCheckBox(Channel channel, bool enabled) override;
    void startTimer(Channel channel) override;
    void stopTimer(Channel channel) override;
    void showMessage(const std::string& text) override;
    int selected(Channel channel) const override { return selected_[channelIndex(channel)]; }

    void select(Channel channel, int value) { selected_[channelIndex(channel)] = value; }
    std::vector<std::string> calls() const;
    // Waits until the call has been recorded; false when it is not in time.
    bool waitForCall(const std::string& call, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // When each call was recorded, on the steady clock.
    std::vector<std::chrono::steady_clock::time_point> times() const;

private:
    void record(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::array<std::atomic<int>, 2> selected_{};
};
