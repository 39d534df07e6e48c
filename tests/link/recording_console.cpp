/*
 * Turns each JobConsole call into one text line, such as "timer A start", appended under the mutex
 * together with its steady-clock time, so calls_ and times_ always stay the same length and in
 * step. Readers get copies taken under the same lock, and waitForCall polls those lines until a
 * match appears or the limit passes.
 */
#include "recording_console.h"

#include <algorithm>
#include <thread>

namespace {
std::string name(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}
}

void RecordingConsole::record(std::string call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    times_.push_back(std::chrono::steady_clock::now());
}

void RecordingConsole::setStatus(Channel channel, const std::string& text)
{
    record("status " + name(channel) + " " + text);
}

void RecordingConsole::setRemainingTime(Channel channel, const std::string& text)
{
    record("time " + name(channel) + " " + text);
}

void RecordingConsole::enableCheckBox(Channel channel, bool enabled)
{
    record("box " + name(channel) + (enabled ? " on" : " off"));
}

void RecordingConsole::startTimer(Channel channel)
{
    record("timer " + name(channel) + " start");
}

void RecordingConsole::stopTimer(Channel channel)
{
    record("timer " + name(channel) + " stop");
}

void RecordingConsole::showMessage(const std::string& text)
{
    record("message " + text);
}

bool RecordingConsole::waitForCall(const std::string& call, std::chrono::milliseconds limit) const
{
    // Checks under the lock, then sleeps 1 ms outside it so recording threads are not held up; a
    // call recorded before the wait began also counts.
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        {
            const std::lock_guard lock(mutex_);
            if (std::find(calls_.begin(), calls_.end(), call) != calls_.end())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::string> RecordingConsole::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::chrono::steady_clock::time_point> RecordingConsole::times() const
{
    std::lock_guard lock(mutex_);
    return times_;
}
