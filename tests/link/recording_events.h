#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "job_events.h"
#include "job_flags.h"

// The JobEvents of a job with no one at a screen: records every status, time,
// check-box, countdown and message as one line of text, in order:
// "status A Moving Forward", "time A 00 : 00 : 00 ", "box B off",
// "timer A start", "timer B stop", "message Program Completed". The job's end
// is kept apart; on the job's last step the watched flags clear, as a session
// clears them.
class RecordingEvents : public JobEvents {
public:
    void jobStarted(JobKind, const std::array<RunPlan, 2>*) override {}
    void status(Channel channel, const std::string& text) override;
    void remainingTime(Channel channel, const std::string& text) override;
    void checkBox(Channel channel, bool enabled) override;
    void moving(Channel channel) override;
    void stopped(Channel channel, std::optional<std::int64_t> movedMs) override;
    void jobEnded(const JobResult& result) override;
    void message(const std::string& text) override;
    void jobFinished() override;
    int selected(Channel channel) const override { return selected_[channelIndex(channel)]; }

    void select(Channel channel, int value) { selected_[channelIndex(channel)] = value; }
    // The flags whose active job the last step clears.
    void watch(JobFlags& flags) { flags_ = &flags; }
    std::vector<std::string> calls() const;
    // The calls with the job's end among them, as "ended OUTCOME".
    std::vector<std::string> callsWithEnd() const;
    std::optional<JobResult> ended() const;
    // Waits until the call has been recorded; false when it is not in time.
    bool waitForCall(const std::string& call, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // When each call was recorded, on the steady clock.
    std::vector<std::chrono::steady_clock::time_point> times() const;

private:
    void record(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> withEnd_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::optional<JobResult> ended_;
    std::array<std::atomic<int>, 2> selected_{};
    JobFlags* flags_ = nullptr;
};
