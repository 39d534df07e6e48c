#pragma once

#include <chrono>

// One direction of a serial line: bytes go out one after another, each taking
// its whole time on the wire. A byte handed over while the line is still busy
// with the one before waits for it.
class LinePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;

    // Ten bits (start, eight data, stop) at 19200 baud.
    static constexpr Duration byteTimeAt19200 = Duration(520'833);

    // A byte time of 0 hands every byte over at once, in order.
    explicit LinePacer(Duration byteTime = Duration::zero()) : byteTime_(byteTime) {}

    // A byte that is ready to go at `ready`: when its last bit has arrived at
    // the other end. The line is busy until then.
    Clock::time_point arrival(Clock::time_point ready)
    {
        const Clock::time_point start = ready > freeAt_ ? ready : freeAt_;
        freeAt_ = start + byteTime_;
        return freeAt_;
    }

    Duration byteTime() const { return byteTime_; }

private:
    Duration byteTime_;
    Clock::time_point freeAt_{};
};
