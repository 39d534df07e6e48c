#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "channel.h"

// How long one channel of a run moved, on the link's steady clock.
struct ChannelMotion {
    std::int64_t milliseconds = 0;
    // The end is not known (the line failed, a stop was not confirmed): the
    // span runs to the last moment the job knew of, and the pump may have gone on.
    bool lowerBound = false;

    bool operator==(const ChannelMotion&) const = default;
};

// Per channel, A first: nothing for a channel the run did not start.
using RunMotion = std::array<std::optional<ChannelMotion>, 2>;

// The run job's timing of each started channel: from the start command's send
// to the first of its far-limit byte, its completion byte, the run-end byte and
// the send of a STOP the pump acknowledged, at most the channel's duration.
// Where the end is not known the span ends at the last moment known, so that
// it never counts more than the pump moved.
class RunMotionClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The start command went out at `at` for the channels marked true.
    void started(const std::array<bool, 2>& channels, const std::array<std::uint32_t, 2>& durationSeconds,
                 TimePoint at);
    // A byte came from the pump: the line and the pump were alive then.
    void heard(TimePoint at);
    // The channel's own end: its far limit or its completion.
    void ended(Channel channel, TimePoint at);
    // Every channel still moving ended at `at` (the run end, an acknowledged STOP's send).
    void allEnded(TimePoint at);
    // Every channel still moving went on at least until `at`, and maybe beyond.
    void lostAt(TimePoint at);
    // The line failed: the channels still moving went on at least until the
    // last byte heard (or the start), and maybe beyond.
    void lineLost();

    RunMotion motion() const;
    // How long the channel has moved by `at`: up to its end where it ended, at
    // most its duration; nothing for a channel the run did not start.
    std::optional<std::int64_t> movedMs(Channel channel, TimePoint at) const;

private:
    struct Span {
        bool started = false;
        TimePoint end{};
        bool ended = false;
        bool lowerBound = false;
        std::int64_t limitMs = 0;
    };

    void endOpen(TimePoint at, bool lowerBound);

    TimePoint start_{};
    TimePoint lastHeard_{};
    std::array<Span, 2> spans_{};
};
