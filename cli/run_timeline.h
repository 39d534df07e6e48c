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

// What the run job did, in order, and from it when each channel was moving: from
// its countdown's start (just after the start byte) to its far limit, its
// completion, the run's end or the confirmed stop. A run that lost the line or
// whose stop was not confirmed ends where that was reported, and the pump may
// have gone on: the span is then a lower bound.
class RunTimeline {
public:
    struct Span {
        RunMoment from;
        RunMoment to;
        bool lowerBound = false;
    };

    void timerStarted(Channel channel, const RunMoment& at);
    void timerStopped(Channel channel, const RunMoment& at);
    void statusChanged(Channel channel, const std::string& text, const RunMoment& at);
    void messageShown(const std::string& text, const RunMoment& at);

    const std::vector<RunEvent>& events() const { return events_; }
    std::vector<std::string> messages() const;
    // When the channel was moving; nothing when it never started.
    std::optional<Span> moving(Channel channel) const;
    // Whether the channel's countdown runs now.
    bool counting(Channel channel) const;
    std::optional<RunMoment> startOf(Channel channel) const;

private:
    struct Motion {
        std::optional<RunMoment> start;
        std::optional<RunMoment> end;      // its own far limit or completion, the stop, a failure
        std::optional<RunMoment> runEnd;   // the countdown stopped with the run
        bool lowerBound = false;
        bool counting = false;
    };

    void endOpenMotions(const RunMoment& at, bool lowerBound);

    std::array<Motion, 2> motions_;
    std::vector<RunEvent> events_;
};
