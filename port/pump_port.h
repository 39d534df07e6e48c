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
    virtual ~PumpPort() = default;

    virtual void sendByte(std::uint8_t byte) = 0;
    // Waits up to about 2 ms for one byte; a byte already buffered comes at once.
    virtual Poll pollByte() = 0;
    // The clock that bounds waits on this link. A simulated link runs its own
    // time, so tests of long runs and time-outs do not take real time.
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};
