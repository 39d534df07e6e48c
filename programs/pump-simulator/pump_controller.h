#pragma once

#include "channel.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Ways the simulated controller can misbehave.
struct PumpFaults {
    using Duration = std::chrono::nanoseconds;

    bool silent = false;              // sends nothing at all (a dead transmit line)
    int dropAcknowledgement = 0;      // the Nth acknowledgement since power-up is not sent; 0: none
    int dropParameterAck = 0;         // parameter position 1..8 whose acknowledgement is never sent; 0: none
    double noisePerSecond = 0;        // meaningless bytes sent at this steady rate; 0: none
    std::optional<Duration> hangUpAfter;  // the line goes away at this controller time
    std::optional<Duration> lateRunEnd;   // a run that ends by itself sends its run end this much later
};

struct PumpControllerOptions {
    using Duration = std::chrono::nanoseconds;

    // The host's step formula moves the plunger by about 8990 steps per
    // millimetre (16 MHz timer, 1.03 correction, flow over plunger area).
    double stepsPerMm = 8990;
    double strokeMm = 60;                        // travel from home (0) to the far limit
    std::array<double, 2> startMm{0, 0};         // plunger positions at power-up, A and B
    double homingMmPerSecond = 5;
    Duration parameterTimeout = std::chrono::seconds(1);  // a half-sent parameter block is dropped after this pause
    Duration replyDelay{};                       // how long the controller takes to acknowledge a byte
    PumpFaults faults;
};

// The parameters of one channel as the host sent them.
struct ChannelParameters {
    std::uint16_t timerCount = 0;
    std::uint32_t durationHundredths = 0;
    std::uint16_t prescaler = 0;

    bool operator==(const ChannelParameters&) const = default;
};

// A model of the two-channel pump controller on the serial line. Time is the
// controller's own, counted from power-up and moved on only by the caller, so a
// test can run hours of pumping in no time and every outcome is repeatable.
class PumpController {
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr std::int64_t timerHz = 16'000'000;

    enum class Mode { Idle, Running, Homing };

    struct Output {
        Duration at;
        std::uint8_t byte;
    };

    // How far each plunger moved forward in one run, from its start to the
    // moment the last channel stopped (its end, its far limit, a STOP).
    struct RunTravel {
        std::array<std::int64_t, 2> forwardSteps{};
    };

    explicit PumpController(PumpControllerOptions options = {});

    // A byte from the host, arriving at the current controller time.
    void receive(std::uint8_t byte);
    // Switched off: the plungers stop where they are and nothing is heard or
    // sent any more, while the line itself stays up.
    void powerOff();
    void advanceTo(Duration time);
    void advance(Duration step) { advanceTo(now_ + step); }
    // The bytes sent to the host since the last call, oldest first.
    std::vector<Output> takeOutput();
    // The runs that ended since the last call, oldest first.
    std::vector<RunTravel> takeEndedRuns();

    Duration now() const { return now_; }
    // When the controller next does something on its own (an event, noise,
    // hang-up); nothing when it will stay quiet until the host sends a byte.
    std::optional<Duration> nextEventTime() const;

    Mode mode() const { return mode_; }
    bool lineUp() const { return lineUp_; }
    bool poweredOn() const { return poweredOn_; }
    bool moving(Channel channel) const;
    std::int64_t positionSteps(Channel channel) const;
    double positionMm(Channel channel) const;
    // Steps the channel's plunger has moved forward since power-up, runs only.
    std::int64_t forwardSteps(Channel channel) const;
    double stepsPerMm() const { return options_.stepsPerMm; }
    std::int64_t strokeSteps() const { return strokeSteps_; }
    // The parameters last received for the channel, started or not.
    std::optional<ChannelParameters> parameters(Channel channel) const;
    // Steps per second for a timer count and prescaler; 0 when the timer cannot run.
    static double stepRate(std::uint16_t timerCount, std::uint16_t prescaler);

private:
    enum class Motion { None, Forward, Home };

    struct ChannelState {
        std::int64_t position = 0;  // at motionStart
        Motion motion = Motion::None;
        Duration motionStart{};
        std::int64_t stepPeriodTicks = 0;  // timer ticks per forward step; 0: timer stopped
        Duration finishAt{};
        std::uint8_t finishEvent = 0;
        std::optional<ChannelParameters> parameters;
        bool armed = false;  // parameters sent since the last start
        std::int64_t forwardSteps = 0;  // moved forward in runs that have ended
    };

    struct ParameterEntry {
        Channel channel;
        int received = 0;
        std::array<std::uint8_t, 8> bytes{};
        Duration lastByteAt{};
    };

    ChannelState& state(Channel channel) { return channels_[channelIndex(channel)]; }
    const ChannelState& state(Channel channel) const { return channels_[channelIndex(channel)]; }

    void receiveParameter(std::uint8_t byte);
    void receiveCommand(std::uint8_t byte);
    void startRun();
    void startHoming(bool a, bool b);
    void stopAll();
    void startForward(Channel channel);
    void startHome(Channel channel);
    void freeze(Channel channel);
    std::int64_t positionAt(const ChannelState& channel, Duration time) const;

    void processDue();
    void finishChannels();
    void endRun();
    Duration nextNoiseAt() const;
    void acknowledge(std::uint8_t byte);
    void sendToHost(std::uint8_t byte);

    PumpControllerOptions options_;
    std::int64_t strokeSteps_;
    std::int64_t homingStepsPerSecond_;
    Duration now_{};
    Mode mode_ = Mode::Idle;
    Mode lastActivity_ = Mode::Running;
    std::array<ChannelState, 2> channels_;
    std::optional<ParameterEntry> entry_;
    bool lineUp_ = true;
    bool poweredOn_ = true;
    int acknowledgements_ = 0;
    std::int64_t noiseSent_ = 0;
    std::deque<Output> delayedReplies_;
    std::deque<Duration> lateRunEnds_;
    std::vector<Output> output_;
    std::array<std::int64_t, 2> runStartSteps_{};  // forward steps when the current run started
    std::vector<RunTravel> endedRuns_;
};
