#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "pump_port.h"

// A PumpPort in virtual time. What the pump sends back is scripted per sent
// byte (onSend); an empty poll costs 2 ms of virtual time, a received byte 1 ms,
// and a wait lasts until its byte, its deadline or a wake-up.
class ScriptedPort : public PumpPort {
public:
    static constexpr std::chrono::milliseconds EMPTY_POLL_TIME{2};

    struct Reply {
        enum class Kind { Byte, Silence, LineFailure, Action };
        Kind kind = Kind::Byte;
        std::uint8_t byte = 0;
        std::chrono::milliseconds silence{0};
        std::function<void()> action;
    };
    static Reply byte(std::uint8_t b) { return {Reply::Kind::Byte, b, {}, {}}; }
    // As long as this many empty polls before the next reply.
    static Reply silence(int polls) { return {Reply::Kind::Silence, 0, polls * EMPTY_POLL_TIME, {}}; }
    // The line fails for good (the device is gone).
    static Reply lineFailure() { return {Reply::Kind::LineFailure, 0, {}, {}}; }
    // Runs on the waiting thread when the wait reaches it, e.g. a STOP press.
    static Reply action(std::function<void()> fn) { return {Reply::Kind::Action, 0, {}, std::move(fn)}; }

    static constexpr std::chrono::milliseconds BYTE_POLL_TIME{1};
    // A test that polls this long has hung: the line then fails so the job ends.
    static constexpr std::chrono::hours RUNAWAY_LIMIT{2};

    std::function<std::vector<Reply>(std::uint8_t sent)> onSend;
    // Sent when nothing is scripted, in place of silence (a noisy line).
    std::optional<std::uint8_t> idleByte;

    void sendByte(std::uint8_t b) override;
    Poll pollByte() override;
    Poll waitByte(TimePoint deadline) override;
    // From the waiting thread only (a scripted action): the script is single-threaded.
    void wake() override { woken_ = true; }
    // The bytes at the head of the script have arrived; a silence ends them.
    void discardInput() override;
    TimePoint now() const override { return start_ + elapsed_; }

    void queue(const std::vector<Reply>& replies);
    const std::vector<std::uint8_t>& sent() const { return sent_; }
    const std::vector<std::uint8_t>& discarded() const { return discarded_; }
    int polls() const { return polls_; }
    int waits() const { return waits_; }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    bool ranAway() const { return ranAway_; }

private:
    // Runs due actions and takes a line failure; true when the line has failed.
    bool settle();
    Poll nextByte();

    TimePoint start_{};
    std::chrono::milliseconds elapsed_{0};
    std::deque<Reply> pending_;
    std::vector<std::uint8_t> sent_;
    std::vector<std::uint8_t> discarded_;
    bool woken_ = false;
    int polls_ = 0;
    int waits_ = 0;
    bool failed_ = false;
    bool ranAway_ = false;
};
