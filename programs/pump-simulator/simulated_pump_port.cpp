/*
 * Drives a PumpController in virtual time behind the PumpPort interface. Host bytes and pump
 * output wait in two queues stamped with their arrival time. Each direction keeps a "free at"
 * time, so its bytes follow one another at least one byte time apart. Every read path first calls
 * settle, which runs due actions, delivers due host bytes, advances the pump and queues its
 * output. waitUntil then jumps now_ straight to the next moment at which any of these can change,
 * so no real time is spent idling. traffic_ keeps what the host sent and what it actually read.
 */
#include "simulated_pump_port.h"

#include <algorithm>
#include <utility>

SimulatedPumpPort::SimulatedPumpPort(PumpControllerOptions options) : pump_(options) {}

std::chrono::steady_clock::time_point SimulatedPumpPort::now() const
{
    // at(time_point) takes time_since_epoch, which undoes this, so a time from now() given back to
    // at() names the same virtual moment.
    return std::chrono::steady_clock::time_point{} + std::chrono::duration_cast<std::chrono::steady_clock::duration>(now_);
}

void SimulatedPumpPort::at(Duration moment, std::function<void()> action)
{
    actions_.emplace(moment, std::move(action));
}

void SimulatedPumpPort::at(std::chrono::steady_clock::time_point moment, std::function<void()> action)
{
    at(std::chrono::duration_cast<Duration>(moment.time_since_epoch()), std::move(action));
}

void SimulatedPumpPort::sendByte(std::uint8_t byte)
{
    traffic_.push_back({Direction::HostToPump, now_, byte});
    // With the default byte time of 520833 ns, two bytes sent at time 0 arrive at 520833 ns and
    // 1041666 ns, because the second must wait for the line to be free.
    const Duration arrival = std::max(now_, toPumpFreeAt_) + byteTime_;
    toPumpFreeAt_ = arrival;
    toPump_.push_back({arrival, byte});
}

Poll SimulatedPumpPort::pollByte()
{
    ++polls_;
    return waitUntil(now_ + pollTimeout, false);
}

Poll SimulatedPumpPort::waitByte(TimePoint deadline)
{
    ++waits_;
    // NO_DEADLINE becomes Duration::max, so only a line event or wake() can end the wait.
    const Duration until = deadline == NO_DEADLINE ? Duration::max()
                                                   : std::chrono::duration_cast<Duration>(deadline.time_since_epoch());
    return waitUntil(until, true);
}

Poll SimulatedPumpPort::waitUntil(Duration until, bool wakeable)
{
    for (;;) {
        settle();
        // A wake is checked before bytes, so it ends the wait empty even when a byte is waiting. A
        // hang-up likewise beats any buffered byte.
        if (wakeable && takeWake())
            return Poll::empty();
        if (hungUp_ || !pump_.lineUp())
            return Poll::lineFailed();
        if (!toHost_.empty() && toHost_.front().arrival <= now_) {
            const std::uint8_t byte = toHost_.front().byte;
            toHost_.pop_front();
            traffic_.push_back({Direction::PumpToHost, now_, byte});
            return Poll::received(byte);
        }
        // This is tested after the byte check, so a byte that arrives exactly at the deadline is
        // still returned.
        if (now_ >= until)
            return Poll::empty();
        const Duration next = nextMoment(until);
        // nextMoment returns max only when until is max and nothing is pending. pollByte's finite
        // deadline therefore never blocks here.
        if (next == Duration::max())
            waitForWake();
        else
            now_ = next;
    }
}

void SimulatedPumpPort::wake()
{
    {
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wakeChanged_.notify_all();
}

bool SimulatedPumpPort::takeWake()
{
    std::lock_guard lock(wakeMutex_);
    // Clearing the flag makes one wake end one wait. A wake that comes before the wait starts is
    // kept until that wait takes it.
    return std::exchange(woken_, false);
}

// Nothing will ever happen on the line by itself: only another thread can end the wait.
void SimulatedPumpPort::waitForWake()
{
    std::unique_lock lock(wakeMutex_);
    // The predicate guards against spurious wakeups. The flag stays set, so the next takeWake in
    // waitUntil consumes it and returns empty.
    wakeChanged_.wait(lock, [this] { return woken_; });
}

void SimulatedPumpPort::injectNoise(const std::vector<std::uint8_t>& bytes)
{
    for (std::uint8_t byte : bytes) {
        // Noise shares toHostFreeAt_ with the pump's output, so the two never overlap on the line
        // and keep their queue order.
        const Duration arrival = std::max(now_, toHostFreeAt_) + byteTime_;
        toHostFreeAt_ = arrival;
        toHost_.push_back({arrival, byte});
    }
}

void SimulatedPumpPort::idle(Duration span)
{
    const Duration until = now_ + span;
    // Nothing is taken from toHost_ here, so arrivals pile up. Each step settles first, so actions
    // and deliveries happen at their own moment.
    for (settle(); now_ < until; settle())
        now_ = nextMoment(until);
}

void SimulatedPumpPort::discardInput()
{
    settle();
    // Only bytes that have already arrived are dropped. Bytes still on the line stay queued.
    while (!toHost_.empty() && toHost_.front().arrival <= now_) {
        discarded_.push_back(toHost_.front().byte);
        toHost_.pop_front();
    }
}

// Brings the line and the pump up to the current virtual time.
void SimulatedPumpPort::settle()
{
    // Actions run first, so the changes they make are in place before bytes are delivered and the
    // pump advances.
    runDueActions();
    deliverDueBytes();
    pump_.advanceTo(now_);
    collectPumpOutput();
}

void SimulatedPumpPort::runDueActions()
{
    // begin() is read again on each pass and the entry is erased before the call. An action that
    // adds another due action therefore sees it run in this same loop.
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        auto action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        action();
    }
}

void SimulatedPumpPort::deliverDueBytes()
{
    while (!toPump_.empty() && toPump_.front().arrival <= now_) {
        const InFlight b = toPump_.front();
        toPump_.pop_front();
        // The pump is moved to each byte's own arrival, and its earlier output is collected before
        // receive. Output from events before that byte therefore queues ahead of the pump's reply
        // to it.
        pump_.advanceTo(b.arrival);
        collectPumpOutput();
        pump_.receive(b.byte);
        collectPumpOutput();
    }
}

void SimulatedPumpPort::collectPumpOutput()
{
    for (const auto& out : pump_.takeOutput()) {
        // Pump output stamped at 1 ms on a free line arrives at 1.520833 ms. A later byte waits
        // for toHostFreeAt_.
        const Duration arrival = std::max(out.at, toHostFreeAt_) + byteTime_;
        toHostFreeAt_ = arrival;
        toHost_.push_back({arrival, out.byte});
    }
}

SimulatedPumpPort::Duration SimulatedPumpPort::nextMoment(Duration deadline) const
{
    Duration next = deadline;
    if (!actions_.empty())
        next = std::min(next, actions_.begin()->first);
    if (!toPump_.empty())
        next = std::min(next, toPump_.front().arrival);
    // Bytes that have arrived and wait to be read mark no moment to come.
    const auto coming = std::find_if(toHost_.begin(), toHost_.end(), [this](const InFlight& b) { return b.arrival > now_; });
    if (coming != toHost_.end())
        next = std::min(next, coming->arrival);
    if (const auto pumpNext = pump_.nextEventTime())
        next = std::min(next, *pumpNext);
    // An overdue action or pump event never moves time backwards.
    return std::max(next, now_);
}

std::vector<std::uint8_t> SimulatedPumpPort::sentBytes() const
{
    std::vector<std::uint8_t> bytes;
    for (const auto& b : traffic_)
        if (b.direction == Direction::HostToPump)
            bytes.push_back(b.byte);
    return bytes;
}

std::vector<std::uint8_t> SimulatedPumpPort::receivedBytes() const
{
    std::vector<std::uint8_t> bytes;
    for (const auto& b : traffic_)
        if (b.direction == Direction::PumpToHost)
            bytes.push_back(b.byte);
    return bytes;
}
