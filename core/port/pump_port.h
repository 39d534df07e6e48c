#pragma once

#include <chrono>
#include <cstdint>

// The one-byte link to the pump controller.
struct Poll {
    enum class Status { Byte, Empty, LineFailed };
    Status status = Status::Empty;
    std::uint8_t byte = 0;

    static Poll received(std::uint8_t b) { return {Status::Byte, b}; }
    static Poll empty() { return {Status::Empty, 0}; }
    static Poll lineFailed() { return {Status::LineFailed, 0}; }
};

class PumpPort {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // A wait without a deadline: only a byte, a line failure or wake() ends it.
    static constexpr TimePoint NO_DEADLINE = TimePoint::max();

    virtual ~PumpPort() = default;

    virtual void sendByte(std::uint8_t byte) = 0;
    // Waits up to about 2 ms for one byte; a byte already buffered comes at once.
    virtual Poll pollByte() = 0;
    // Blocks until a byte comes (a buffered one at once), the line fails, the
    // deadline passes or wake() is called; the last two return Empty. An Empty
    // return may also come earlier: callers look at their conditions and wait again.
    virtual Poll waitByte(TimePoint deadline) = 0;
    // Ends the wait under way, or else the next one, at once. Safe from any thread.
    virtual void wake() = 0;
    // Drops every byte that has arrived and not been read.
    virtual void discardInput() = 0;
    // A line that failed (an adapter pulled out and plugged in again) is opened
    // again by the same name. Links that cannot fail have nothing to do.
    virtual void reopenIfFailed() {}
    // The clock that bounds waits on this link. A simulated link runs its own
    // time, so tests of long runs and time-outs do not take real time.
    virtual TimePoint now() const { return std::chrono::steady_clock::now(); }
};
