#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "channel.h"

// A moment of the run: the monotonic time measures spans, the wall time is shown.
struct RunMoment {
    std::chrono::steady_clock::time_point steady;
    std::chrono::system_clock::time_point wall;

    static RunMoment now() { return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()}; }
};

// One thing the job reported: a channel's status text, or a message (no channel).
struct RunEvent {
    RunMoment at;
    std::optional<Channel> channel;
    std::string text;
};

// What the run job did, in order, and each channel's countdown for the live
// line. How long a channel moved comes with the job's result, not from here.
class RunTimeline {
public:
    void timerStarted(Channel channel, const RunMoment& at);
    void timerStopped(Channel channel, const RunMoment& at);
    void statusChanged(Channel channel, const std::string& text, const RunMoment& at);
    void messageShown(const std::string& text, const RunMoment& at);

    const std::vector<RunEvent>& events() const { return events_; }
    std::vector<std::string> messages() const;
    // Whether the channel's countdown runs now.
    bool counting(Channel channel) const;
    // When the channel's countdown first started, if it did.
    std::optional<RunMoment> startOf(Channel channel) const;

private:
    struct Countdown {
        std::optional<RunMoment> start;
        bool counting = false;
    };

    std::array<Countdown, 2> countdowns_;
    std::vector<RunEvent> events_;
};
