#pragma once

#include "pump_controller.h"
#include "pump_port.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// A PumpPort wired to a PumpController in virtual time, for fast repeatable
// tests of whole jobs. Virtual time starts at 0 and moves only inside
// pollByte and waitByte: an empty poll takes 2 ms, a wait lasts to its
// deadline, and either returns as soon as a byte arrives. Bytes take one byte
// time on the line in each direction. A wait with nothing left to happen on
// the line (and no deadline) blocks in real time until woken. Use from one
// thread at a time; wake() from any.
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
    Poll waitByte(TimePoint deadline) override;
    void wake() override;
    void discardInput() override;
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
    // Bytes that line noise puts on the host's receive line now, one after
    // another at the line's byte rate, among the pump's own.
    void injectNoise(const std::vector<std::uint8_t>& bytes);
    // Virtual time goes on for this long while the host reads nothing: what
    // arrives meanwhile waits in the receive buffer.
    void idle(Duration span);
    void setByteTime(Duration byteTime) { byteTime_ = byteTime; }

    PumpController& pump() { return pump_; }
    const PumpController& pump() const { return pump_; }

    // Every byte the host sent and every byte it received, in time order.
    const std::vector<LineByte>& traffic() const { return traffic_; }
    std::vector<std::uint8_t> sentBytes() const;
    std::vector<std::uint8_t> receivedBytes() const;
    // Bytes that arrived and were dropped by discardInput, not read.
    const std::vector<std::uint8_t>& discardedBytes() const { return discarded_; }
    std::int64_t pollCount() const { return polls_; }
    std::int64_t waitCount() const { return waits_; }

private:
    struct InFlight {
        Duration arrival;
        std::uint8_t byte;
    };

    Poll waitUntil(Duration until, bool wakeable);
    bool takeWake();
    void waitForWake();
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
    std::vector<std::uint8_t> discarded_;
    std::int64_t polls_ = 0;
    std::int64_t waits_ = 0;
    bool hungUp_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wakeChanged_;
    bool woken_ = false;
};
