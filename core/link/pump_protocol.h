#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "channel.h"
#include "pump_port.h"
#include "run_plan.h"

// Host-to-pump bytes.
enum PumpCommand : std::uint8_t {
    CMD_CONNECT = 5,
    CMD_SELECT_A = 10,
    CMD_START = 15,
    CMD_STOP = 20,
    CMD_HOME_BOTH = 25,
    CMD_HOME_A = 26,
    CMD_HOME_B = 27,
    CMD_SELECT_B = 40,
};

// Pump-to-host bytes. The same number can mean something else as a command.
enum PumpReply : std::uint8_t {
    REPLY_PARAM_1 = 1,
    REPLY_PARAM_2 = 2,
    REPLY_PARAM_3 = 3,
    REPLY_PARAM_4 = 4,
    REPLY_PARAM_5 = 5,
    REPLY_PARAM_6 = 6,
    REPLY_PARAM_7 = 7,
    REPLY_PARAM_8 = 8,
    REPLY_CONNECTED = 10,
    REPLY_SELECTED_A = 20,
    REPLY_RUN_END = 30,
    REPLY_DONE_A = 31,
    REPLY_DONE_B = 32,
    REPLY_FAR_LIMIT_A = 35,
    REPLY_FAR_LIMIT_B = 36,
    REPLY_HOME_DONE = 50,
    REPLY_SELECTED_B = 80,
};

// The channel a run event (far limit, completion) is about; none for any other byte.
std::optional<Channel> eventChannel(std::uint8_t byte);

// The eight bytes of a channel's parameter block, most significant byte first:
// timer count (2), duration in hundredths of a second (4), prescaler (2).
std::array<std::uint8_t, 8> parameterBlock(const RunPlan& plan);

// The low 16 bits of the plan's count. A count that no 64-bit integer holds
// (non-finite or out of range) has no defined low bits and is sent as 0.
std::uint16_t timerCountBits(double timerCount);

// How a bounded wait for a byte ended.
enum class WaitOutcome { Acked, TimedOut, LineFailed };

enum class HomeTarget { Both, A, B };

// The byte conversation with the pump controller. Every operation blocks on the
// calling (job) thread; one conversation runs at a time.
class PumpProtocol {
public:
    static constexpr int CONNECT_POLLS = 10;
    static constexpr int ACK_TIMEOUT_MS = 3000;

    struct EventPoll {
        std::uint8_t lastByte = 0;
        bool lineFailed = false;
        bool fresh = false;  // a byte came (not a wake-up repeating the last one)
    };

    explicit PumpProtocol(PumpPort& port) : port_(port) {}

    // Opens a failed line again, then drops whatever it buffered before this
    // conversation (a late event byte of the last run, noise), so that only a
    // pump that answers now counts.
    void startConversation();
    // Probes the pump: true when any byte came back within the polls.
    bool connect();
    // Sends the command and discards every byte until the expected one arrives,
    // for at most ACK_TIMEOUT_MS on the port's clock.
    WaitOutcome exchange(std::uint8_t command, std::uint8_t expected);
    WaitOutcome sendChannelPlan(Channel channel, const RunPlan& plan);
    void startRun();
    void startHome(HomeTarget target);
    WaitOutcome stopRun();
    WaitOutcome stopHome();
    void clearReceived() { lastByte_ = 0; }
    // Blocks until a byte comes, the line fails or the port is woken; lastByte
    // is the previous byte again when woken without a byte.
    EventPoll waitEvent();

    std::uint8_t lastByte() const { return lastByte_; }
    // The link's steady clock.
    PumpPort::TimePoint now() const { return port_.now(); }

private:
    void send(std::uint8_t byte);
    Poll keep(Poll poll);

    PumpPort& port_;
    std::uint8_t transmitByte_ = 0;
    std::uint8_t lastByte_ = 0;
};
