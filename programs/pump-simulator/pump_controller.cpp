/*
 * Simulates the pump's controller as an event-driven state machine on its own clock. receive takes
 * host bytes one at a time, as commands or as the eight parameter bytes after a select, and then
 * advances the clock. advanceTo runs each due event in time order: channel finishes, parameter
 * timeouts, delayed replies, late run ends, hang-up and noise. Positions are computed from a
 * motion's start time and step period rather than stepped, and are frozen when the motion ends or
 * stops. Bytes for the host wait in output_ with their times until takeOutput, and each run's
 * forward travel waits until takeEndedRuns.
 */
#include "pump_controller.h"

#include "pump_byte_codes.h"

#include <algorithm>
#include <cmath>

using namespace simcodes;

namespace {

constexpr std::array<Channel, 2> bothChannels{Channel::A, Channel::B};
// Keeps every time computed from a stroke well inside 64-bit nanoseconds.
constexpr std::int64_t maxStrokeSteps = 100'000'000;

// Any other prescaler gives a step period of 0, which means the channel does not step.
bool timerRuns(std::uint16_t prescaler)
{
    return prescaler == 1 || prescaler == 8 || prescaler == 64 || prescaler == 256 || prescaler == 1024;
}

// Timer ticks per step. A count of 0 is what the host sends for 65536.
std::int64_t stepPeriodTicks(const ChannelParameters& p)
{
    if (!timerRuns(p.prescaler))
        return 0;
    const std::int64_t count = p.timerCount == 0 ? 65536 : p.timerCount;
    // For example, count 1763 with prescaler 1 gives 1763 ticks, about 9075 steps a second at 16
    // MHz.
    return count * p.prescaler;
}

// Timer ticks (16 MHz) in a span of nanoseconds: 16 / 1000 = 2 / 125.
std::int64_t ticksIn(std::chrono::nanoseconds span)
{
    // Rounds down: 62 ns give 0 ticks and 63 ns give 1.
    return span.count() * 2 / 125;
}

// The first moment at which the given number of ticks have passed.
std::chrono::nanoseconds spanOfTicks(std::int64_t ticks)
{
    // Rounds up to a whole nanosecond as the inverse of ticksIn: 1 tick gives 63 ns, and
    // ticksIn(63 ns) is 1 again.
    return std::chrono::nanoseconds((ticks * 125 + 1) / 2);
}

std::int64_t stepsWithin(double steps, std::int64_t low, std::int64_t high)
{
    // The negated test also sends NaN to low. Values at or above high are clamped, and the rest
    // are rounded to the nearest step.
    if (!(steps >= double(low)))
        return low;
    return steps >= double(high) ? high : std::llround(steps);
}

ChannelParameters decode(const std::array<std::uint8_t, 8>& b)
{
    ChannelParameters p;
    // Big-endian fields: bytes 0–1 hold the timer count, 2–5 the duration in hundredths of a
    // second, and 6–7 the prescaler.
    p.timerCount = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    p.durationHundredths = std::uint32_t{b[2]} << 24 | std::uint32_t{b[3]} << 16 | std::uint32_t{b[4]} << 8 | b[5];
    p.prescaler = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    return p;
}

} // namespace

PumpController::PumpController(PumpControllerOptions options)
    : options_(options),
      strokeSteps_(stepsWithin(options.strokeMm * options.stepsPerMm, 0, maxStrokeSteps)),
      homingStepsPerSecond_(stepsWithin(options.homingMmPerSecond * options.stepsPerMm, 1, maxStrokeSteps))
{
    // Start positions are clamped into the stroke, so no channel starts past its far limit.
    for (Channel c : bothChannels)
        state(c).position = stepsWithin(options.startMm[channelIndex(c)] * options.stepsPerMm, 0, strokeSteps_);
}

double PumpController::stepRate(std::uint16_t timerCount, std::uint16_t prescaler)
{
    const auto period = stepPeriodTicks({timerCount, 0, prescaler});
    return period == 0 ? 0.0 : double(timerHz) / double(period);
}

void PumpController::powerOff()
{
    stopAll();
    entry_.reset();
    delayedReplies_.clear();
    lateRunEnds_.clear();
    poweredOn_ = false;
}

void PumpController::receive(std::uint8_t byte)
{
    // With the line down or the power off, the byte is lost and the clock does not advance.
    if (!lineUp_ || !poweredOn_)
        return;
    if (entry_)
        receiveParameter(byte);
    else
        receiveCommand(byte);
    advanceTo(now_);
}

void PumpController::receiveParameter(std::uint8_t byte)
{
    ParameterEntry& e = *entry_;
    // After the increment, received runs from 1 to 8. The dropParameterAck fault skips only the
    // acknowledgement of that position; for example, 3 drops reply 3.
    e.bytes[e.received++] = byte;
    e.lastByteAt = now_;
    if (e.received != options_.faults.dropParameterAck)
        acknowledge(static_cast<std::uint8_t>(REPLY_PARAM_1 - 1 + e.received));
    if (e.received == 8) {
        ChannelState& s = state(e.channel);
        s.parameters = decode(e.bytes);
        s.armed = true;
        entry_.reset();
    }
}

void PumpController::receiveCommand(std::uint8_t byte)
{
    if (byte == CMD_CONNECT) {
        // A new conversation: parameters sent earlier but never started are forgotten.
        if (mode_ == Mode::Idle)
            for (auto& s : channels_)
                s.armed = false;
        acknowledge(REPLY_CONNECTED);
        return;
    }
    if (byte == CMD_STOP) {
        // STOP while idle still answers with the reply of the last activity: REPLY_HOME_DONE after
        // homing, otherwise REPLY_RUN_END.
        const Mode stopped = mode_ == Mode::Idle ? lastActivity_ : mode_;
        stopAll();
        acknowledge(stopped == Mode::Homing ? REPLY_HOME_DONE : REPLY_RUN_END);
        return;
    }
    if (mode_ != Mode::Idle)
        return;  // busy: only the probe and STOP are heard
    switch (byte) {
    case CMD_SELECT_A:
    case CMD_SELECT_B:
        acknowledge(byte == CMD_SELECT_A ? REPLY_SELECTED_A : REPLY_SELECTED_B);
        // The parameter timeout counts from the select until the first byte arrives.
        entry_ = ParameterEntry{byte == CMD_SELECT_A ? Channel::A : Channel::B, 0, {}, now_};
        break;
    case CMD_START:
        startRun();
        break;
    case CMD_HOME_BOTH:
        startHoming(true, true);
        break;
    case CMD_HOME_A:
        startHoming(true, false);
        break;
    case CMD_HOME_B:
        startHoming(false, true);
        break;
    default:
        break;  // not a command: ignored
    }
}

void PumpController::startRun()
{
    lastActivity_ = Mode::Running;
    bool any = false;
    for (Channel c : bothChannels) {
        if (!state(c).armed)
            continue;
        state(c).armed = false;
        startForward(c);
        any = true;
    }
    if (any) {
        mode_ = Mode::Running;
        // The forward counters at the start, so that endRun reports only this run's travel.
        runStartSteps_ = {state(Channel::A).forwardSteps, state(Channel::B).forwardSteps};
    } else
        sendToHost(REPLY_RUN_END);  // nothing to run: the run is over at once
}

void PumpController::startForward(Channel channel)
{
    ChannelState& s = state(channel);
    s.motion = Motion::Forward;
    s.motionStart = now_;
    s.stepPeriodTicks = stepPeriodTicks(*s.parameters);
    // Hundredths of a second: a value of 150 ends 1.5 s after now_.
    const Duration endAt = now_ + std::chrono::milliseconds(10) * std::int64_t{s.parameters->durationHundredths};
    s.finishAt = endAt;
    s.finishEvent = channel == Channel::A ? REPLY_DONE_A : REPLY_DONE_B;
    if (s.stepPeriodTicks == 0)
        return;
    // The steps left to the far limit, times the ticks per step. Whichever end comes first, far
    // limit or duration, sets finishAt and the reply.
    const Duration farAt = now_ + spanOfTicks((strokeSteps_ - std::min(s.position, strokeSteps_)) * s.stepPeriodTicks);
    if (farAt < endAt) {
        s.finishAt = farAt;
        s.finishEvent = channel == Channel::A ? REPLY_FAR_LIMIT_A : REPLY_FAR_LIMIT_B;
    }
}

void PumpController::startHoming(bool a, bool b)
{
    lastActivity_ = Mode::Homing;
    mode_ = Mode::Homing;
    if (a)
        startHome(Channel::A);
    if (b)
        startHome(Channel::B);
}

void PumpController::startHome(Channel channel)
{
    ChannelState& s = state(channel);
    s.motion = Motion::Home;
    s.motionStart = now_;
    // Rounds up so that the position is 0 by finishAt: 1000 steps at 300 steps a second give 3 333
    // 333 334 ns.
    const std::int64_t nanos = (s.position * 1'000'000'000 + homingStepsPerSecond_ - 1) / homingStepsPerSecond_;
    s.finishAt = now_ + Duration(nanos);
    // A homing channel sends no reply of its own; finishChannels sends REPLY_HOME_DONE once every
    // channel has stopped.
    s.finishEvent = 0;
}

void PumpController::stopAll()
{
    for (Channel c : bothChannels)
        freeze(c);
    // Only a run records its travel; homing records none.
    if (mode_ == Mode::Running)
        endRun();
    mode_ = Mode::Idle;
}

void PumpController::endRun()
{
    RunTravel travel;
    for (Channel c : bothChannels)
        travel.forwardSteps[channelIndex(c)] = state(c).forwardSteps - runStartSteps_[channelIndex(c)];
    endedRuns_.push_back(travel);
}

void PumpController::freeze(Channel channel)
{
    ChannelState& s = state(channel);
    const std::int64_t position = positionAt(s, now_);
    // Only forward motion adds to forwardSteps; homing travel is not counted.
    if (s.motion == Motion::Forward)
        s.forwardSteps += position - s.position;
    s.position = position;
    s.motion = Motion::None;
}

std::int64_t PumpController::positionAt(const ChannelState& s, Duration time) const
{
    // Time past finishAt does not count, so the position holds at the finish even before freeze
    // runs.
    const Duration elapsed = std::min(time, s.finishAt) - s.motionStart;
    switch (s.motion) {
    case Motion::Forward:
        if (s.stepPeriodTicks == 0)
            return s.position;
        return std::min(strokeSteps_, s.position + ticksIn(elapsed) / s.stepPeriodTicks);
    case Motion::Home:
        // Moves back at the homing rate and never goes below 0.
        return std::max<std::int64_t>(0, s.position - elapsed.count() * homingStepsPerSecond_ / 1'000'000'000);
    case Motion::None:
        break;
    }
    return s.position;
}

void PumpController::advanceTo(Duration time)
{
    // Processes one event time after another, in order, with the clock never going back. Each pass
    // recomputes the next event, because processing can add new ones, such as a late run end.
    for (auto next = nextEventTime(); next && *next <= time; next = nextEventTime()) {
        now_ = std::max(now_, *next);
        processDue();
    }
    now_ = std::max(now_, time);
}

std::optional<PumpController::Duration> PumpController::nextEventTime() const
{
    std::optional<Duration> next;
    auto consider = [&next](Duration t) {
        if (!next || t < *next)
            next = t;
    };
    for (const auto& s : channels_)
        if (s.motion != Motion::None)
            consider(s.finishAt);
    if (entry_)
        consider(entry_->lastByteAt + options_.parameterTimeout);
    if (!delayedReplies_.empty())
        consider(delayedReplies_.front().at);
    if (!lateRunEnds_.empty())
        consider(lateRunEnds_.front());
    if (lineUp_) {
        if (options_.faults.hangUpAfter)
            consider(*options_.faults.hangUpAfter);
        if (poweredOn_ && options_.faults.noisePerSecond > 0)
            consider(nextNoiseAt());
    }
    return next;
}

void PumpController::processDue()
{
    // hangUpAfter is a time on the simulator's clock; once it passes, the line stays down.
    if (lineUp_ && options_.faults.hangUpAfter && *options_.faults.hangUpAfter <= now_)
        lineUp_ = false;
    if (entry_ && entry_->lastByteAt + options_.parameterTimeout <= now_)
        entry_.reset();
    while (!delayedReplies_.empty() && delayedReplies_.front().at <= now_) {
        sendToHost(delayedReplies_.front().byte);
        delayedReplies_.pop_front();
    }
    while (!lateRunEnds_.empty() && lateRunEnds_.front() <= now_) {
        sendToHost(REPLY_RUN_END);
        lateRunEnds_.pop_front();
    }
    finishChannels();
    // Several noise bytes can fall due at once, each at its own counted time; the bytes cycle
    // through NOISE_BYTES.
    while (lineUp_ && poweredOn_ && options_.faults.noisePerSecond > 0 && nextNoiseAt() <= now_) {
        sendToHost(NOISE_BYTES[noiseSent_ % std::size(NOISE_BYTES)]);
        ++noiseSent_;
    }
}

void PumpController::finishChannels()
{
    bool finished = false;
    for (Channel c : bothChannels) {
        ChannelState& s = state(c);
        if (s.motion == Motion::None || s.finishAt > now_)
            continue;
        freeze(c);
        finished = true;
        if (s.finishEvent != 0)
            sendToHost(s.finishEvent);
    }
    // The run or homing reply comes only once the last moving channel has finished.
    if (!finished || mode_ == Mode::Idle)
        return;
    if (std::any_of(channels_.begin(), channels_.end(), [](const ChannelState& s) { return s.motion != Motion::None; }))
        return;
    if (mode_ == Mode::Running)
        endRun();
    // The lateRunEnd fault sends REPLY_RUN_END that much later instead of at once.
    if (mode_ == Mode::Running && options_.faults.lateRunEnd)
        lateRunEnds_.push_back(now_ + *options_.faults.lateRunEnd);
    else
        sendToHost(mode_ == Mode::Homing ? REPLY_HOME_DONE : REPLY_RUN_END);
    mode_ = Mode::Idle;
}

PumpController::Duration PumpController::nextNoiseAt() const
{
    // Beyond a billion seconds no more noise comes: a time held at that bound
    // would be due for ever and send without end.
    const double seconds = double(noiseSent_ + 1) / options_.faults.noisePerSecond;
    // The negated test also catches a rate so small that seconds becomes infinite.
    if (!(seconds <= 1e9))
        return Duration::max();
    return Duration(static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
}

void PumpController::acknowledge(std::uint8_t byte)
{
    // Counts every acknowledgement this controller makes, so the fault drops exactly the N-th one.
    if (++acknowledgements_ == options_.faults.dropAcknowledgement)
        return;
    // A delayed reply is queued; processDue sends the queued replies in order as they fall due.
    if (options_.replyDelay > Duration(0))
        delayedReplies_.push_back({now_ + options_.replyDelay, byte});
    else
        sendToHost(byte);
}

void PumpController::sendToHost(std::uint8_t byte)
{
    // A silent pump drops every byte it would send.
    if (!lineUp_ || !poweredOn_ || options_.faults.silent)
        return;
    output_.push_back({now_, byte});
}

std::vector<PumpController::Output> PumpController::takeOutput()
{
    std::vector<Output> taken;
    taken.swap(output_);
    return taken;
}

std::vector<PumpController::RunTravel> PumpController::takeEndedRuns()
{
    std::vector<RunTravel> taken;
    taken.swap(endedRuns_);
    return taken;
}

bool PumpController::moving(Channel channel) const
{
    return state(channel).motion != Motion::None;
}

std::int64_t PumpController::positionSteps(Channel channel) const
{
    return positionAt(state(channel), now_);
}

std::int64_t PumpController::forwardSteps(Channel channel) const
{
    const ChannelState& s = state(channel);
    // For a channel moving forward, adds the travel since its motion started to the frozen total.
    const std::int64_t moving = s.motion == Motion::Forward ? positionAt(s, now_) - s.position : 0;
    return s.forwardSteps + moving;
}

double PumpController::positionMm(Channel channel) const
{
    return double(positionSteps(channel)) / options_.stepsPerMm;
}

std::optional<ChannelParameters> PumpController::parameters(Channel channel) const
{
    return state(channel).parameters;
}
