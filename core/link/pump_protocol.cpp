/*
 * Turns run plans and pump replies into the byte conversation with the pump controller. The free
 * functions map an event byte to its channel and pack a plan into an 8-byte parameter block.
 * PumpProtocol sends each command through the port and watches for replies. send records the
 * outgoing byte, and keep stores every received byte in lastByte_, which connect, exchange and
 * waitEvent then read to decide what came.
 */
#include "pump_protocol.h"

#include <cmath>

std::optional<Channel> eventChannel(std::uint8_t byte)
{
    switch (byte) {
    case REPLY_FAR_LIMIT_A:
    case REPLY_DONE_A: return Channel::A;
    case REPLY_FAR_LIMIT_B:
    case REPLY_DONE_B: return Channel::B;
    default: return std::nullopt;
    }
}

std::uint16_t timerCountBits(double timerCount)
{
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(timerCount) || timerCount >= limit || timerCount < -limit)
        return 0;
    // The range check above keeps this truncation defined: -1.5 becomes -1, whose low 16 bits read
    // 65535, and 70000.9 becomes 70000, sent as 4464.
    const auto whole = static_cast<std::int64_t>(timerCount);
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu);
}

std::array<std::uint8_t, 8> parameterBlock(const RunPlan& plan)
{
    const std::uint16_t count = timerCountBits(plan.timerCount);
    // For example, 90 s gives 9000 hundredths, sent as the bytes 0, 0, 0x23, 0x28.
    const std::uint32_t hundredths = plan.durationSeconds * 100u;
    // Only the prescaler's low 16 bits reach the block.
    const auto prescaler = static_cast<std::uint16_t>(static_cast<std::uint32_t>(plan.prescaler) & 0xFFFFu);
    return {
        static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count),
        static_cast<std::uint8_t>(hundredths >> 24),
        static_cast<std::uint8_t>(hundredths >> 16),
        static_cast<std::uint8_t>(hundredths >> 8),
        static_cast<std::uint8_t>(hundredths),
        static_cast<std::uint8_t>(prescaler >> 8),
        static_cast<std::uint8_t>(prescaler),
    };
}

void PumpProtocol::send(std::uint8_t byte)
{
    transmitByte_ = byte;
    port_.sendByte(transmitByte_);
}

Poll PumpProtocol::keep(Poll poll)
{
    if (poll.status == Poll::Status::Byte)
        lastByte_ = poll.byte;
    return poll;
}

void PumpProtocol::startConversation()
{
    port_.reopenIfFailed();
    port_.discardInput();
}

bool PumpProtocol::connect()
{
    send(CMD_CONNECT);
    // Cleared after the send so that only bytes polled here decide the result. A received 0 byte
    // therefore counts as no reply.
    lastByte_ = 0;
    // At most CONNECT_POLLS polls of about 2 ms each. REPLY_CONNECTED stops early; any other byte
    // is kept while polling goes on, so the last byte heard decides.
    for (int polls = 0; polls < CONNECT_POLLS; ++polls) {
        if (keep(port_.pollByte()).status == Poll::Status::LineFailed)
            return false;
        if (lastByte_ == REPLY_CONNECTED)
            break;
    }
    return lastByte_ != 0;
}

WaitOutcome PumpProtocol::exchange(std::uint8_t command, std::uint8_t expected)
{
    send(command);
    lastByte_ = 0;
    // The deadline is fixed once, so a stream of unexpected bytes cannot stretch the wait past
    // ACK_TIMEOUT_MS.
    const auto deadline = port_.now() + std::chrono::milliseconds(ACK_TIMEOUT_MS);
    for (;;) {
        if (keep(port_.waitByte(deadline)).status == Poll::Status::LineFailed)
            return WaitOutcome::LineFailed;
        if (lastByte_ == expected)
            return WaitOutcome::Acked;
        // waitByte may return Empty before the deadline, so the loop checks the deadline itself.
        if (port_.now() >= deadline)
            return WaitOutcome::TimedOut;
    }
}

WaitOutcome PumpProtocol::sendChannelPlan(Channel channel, const RunPlan& plan)
{
    const bool a = channel == Channel::A;
    // The block goes out only after the pump acknowledges the channel selection.
    WaitOutcome outcome = exchange(a ? CMD_SELECT_A : CMD_SELECT_B, a ? REPLY_SELECTED_A : REPLY_SELECTED_B);
    const auto block = parameterBlock(plan);
    // Byte i must be answered with REPLY_PARAM_1 + i, that is 1 to 8. The first byte without that
    // answer stops the transfer, and its outcome is returned.
    for (std::size_t i = 0; i < block.size() && outcome == WaitOutcome::Acked; ++i)
        outcome = exchange(block[i], static_cast<std::uint8_t>(REPLY_PARAM_1 + i));
    return outcome;
}

void PumpProtocol::startRun()
{
    // No reply is awaited here; the run's bytes arrive through waitEvent.
    send(CMD_START);
}

void PumpProtocol::startHome(HomeTarget target)
{
    switch (target) {
    case HomeTarget::Both: send(CMD_HOME_BOTH); break;
    case HomeTarget::A: send(CMD_HOME_A); break;
    case HomeTarget::B: send(CMD_HOME_B); break;
    }
}

WaitOutcome PumpProtocol::stopRun()
{
    return exchange(CMD_STOP, REPLY_RUN_END);
}

WaitOutcome PumpProtocol::stopHome()
{
    // This sends the same byte as stopRun but waits for the homing reply instead.
    return exchange(CMD_STOP, REPLY_HOME_DONE);
}

PumpProtocol::EventPoll PumpProtocol::waitEvent()
{
    const Poll::Status status = keep(port_.waitByte(PumpPort::NO_DEADLINE)).status;
    // A wake-up without a byte leaves lastByte_ as it was, so fresh is what tells a new byte from
    // a repeat.
    return {lastByte_, status == Poll::Status::LineFailed, status == Poll::Status::Byte};
}
