/*
 * Times each started channel of a run from one shared start point. started sets start_ and each
 * span's limit. heard moves lastHeard_ forward, and the ending calls close the spans still open,
 * keeping the first end each span gets. motion and movedMs turn a span into milliseconds since
 * start_, capped at the channel's duration.
 */
#include "run_motion.h"

#include <algorithm>

void RunMotionClock::started(const std::array<bool, 2>& channels, const std::array<std::uint32_t, 2>& durationSeconds,
                             TimePoint at)
{
    start_ = at;
    // Until a byte is heard, a lost line ends open spans at the start, which counts 0 ms.
    lastHeard_ = at;
    for (std::size_t i = 0; i < spans_.size(); ++i)
        spans_[i] = Span{.started = channels[i], .limitMs = std::int64_t{durationSeconds[i]} * 1000};
}

void RunMotionClock::heard(TimePoint at)
{
    // max keeps lastHeard_ from moving back if an earlier time is reported late.
    lastHeard_ = std::max(lastHeard_, at);
}

void RunMotionClock::ended(Channel channel, TimePoint at)
{
    Span& span = spans_[channelIndex(channel)];
    // A channel's first end wins; later ends and unstarted channels are ignored.
    if (span.started && !span.ended) {
        span.end = at;
        span.ended = true;
    }
}

void RunMotionClock::allEnded(TimePoint at)
{
    endOpen(at, false);
}

void RunMotionClock::lostAt(TimePoint at)
{
    endOpen(at, true);
}

void RunMotionClock::lineLost()
{
    endOpen(lastHeard_, true);
}

void RunMotionClock::endOpen(TimePoint at, bool lowerBound)
{
    for (Span& span : spans_) {
        if (!span.started || span.ended)
            continue;
        span.end = at;
        span.ended = true;
        span.lowerBound = lowerBound;
    }
}

// A channel still open when asked (the job ended some other way) counts as
// moving up to the last byte heard, a lower bound.
RunMotion RunMotionClock::motion() const
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    RunMotion motion;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& span = spans_[i];
        if (!span.started)
            continue;
        const TimePoint end = span.ended ? span.end : lastHeard_;
        const std::int64_t ms = std::max<std::int64_t>(0, duration_cast<milliseconds>(end - start_).count());
        // A 5 s duration gives limitMs 5000, so a span ending 7.2 s after start reports 5000. A
        // span still open is always a lower bound.
        motion[i] = ChannelMotion{std::min(ms, span.limitMs), span.ended ? span.lowerBound : true};
    }
    return motion;
}

std::optional<std::int64_t> RunMotionClock::movedMs(Channel channel, TimePoint at) const
{
    const Span& span = spans_[channelIndex(channel)];
    if (!span.started)
        return std::nullopt;
    const TimePoint end = span.ended ? span.end : at;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start_).count();
    // Unlike motion, an open span here runs to the caller's `at`, not to the last byte heard.
    return std::clamp<std::int64_t>(ms, 0, span.limitMs);
}
