#pragma once

#include "pump_controller.h"
#include "pump_port.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

// A PumpPort wired to a PumpController in virtual time, for fast repeatable
// tests of whole jobs. Virtual time starts at 0 and moves only inside
// pollByte: an empty poll takes 2 ms, a poll that sees a byte arrive returns at
// that byte's arrival. Bytes take one byte time on the line in each direction.
// Use from one thread at a time.
class SimulatedPumpPort : public PumpPort {
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr Duration pollTimeout = std::chrono::milliseconds(2);
    // Ten bits (start, eight data, stop) at 19200 baud.
    static constexpr Duration byteTimeAt19200 = Duration(520'833);

    enum class Direction { HostToPump, PumpToHost };
    struct LineByte {
        Direction direction;
        Duration at;  // sent by the host, or received by the host
        std::uint8_t byte;

        bool operator==(const LineByte&) const = default;
    };

    explicit SimulatedPumpPort(PumpControllerOptions options = {});

    void sendByte(std::uint8_t byte) override;
    Poll pollByte() override;
    // steady_clock's epoch plus the virtual time.
    std::chrono::steady_clock::time_point now() const override;

    Duration elapsed() const { return now_; }
    // Runs the action from within pollByte once virtual time reaches the moment
    // (at once on the next poll if it has already passed). Actions due at the
    // same moment run in the order they were added.
    void at(Duration moment, std::function<void()> action);
    void at(std::chrono::steady_clock::time_point moment, std::function<void()> action);
    // The line goes away at once, as if the cable were pulled.
    void hangUp() { hungUp_ = true; }
    void setByteTime(Duration byteTime) { byteTime_ = byteTime; }

    PumpController& pump() { return pump_; }
    const PumpController& pump() const { return pump_; }

    // Every byte the host sent and every byte it received, in time order.
    const std::vector<LineByte>& traffic() const { return traffic_; }
    std::vector<std::uint8_t> sentBytes() const;
    std::vector<std::uint8_t> receivedBytes() const;
    std::int64_t pollCount() const { return polls_; }

private:
    struct InFlight {
        Duration arrival;
        std::uint8_t byte;
    };

    void settle();
    void runDueActions();
    void deliverDueBytes();
    void collectPumpOutput();
    Duration nextMoment(Duration deadline) const;

    PumpController pump_;
    Duration now_{};
    Duration byteTime_ = byteTimeAt19200;
    std::deque<InFlight> toPump_;
    std::deque<InFlight> toHost_;
    Duration toPumpFreeAt_{};
    Duration toHostFreeAt_{};
    std::multimap<Duration, std::function<void()>> actions_;
    std::vector<LineByte> traffic_;
    std::int64_t polls_ = 0;
    bool hungUp_ = false;
};
