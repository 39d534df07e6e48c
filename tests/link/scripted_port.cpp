/*
 * Plays a scripted pump: each sent byte is logged and, through onSend, may append more script.
 * Polls and waits first settle the head of the script, then hand over a byte or let silence pass,
 * charging fixed costs to elapsed_ so time is counted rather than slept.
 */
#include "scripted_port.h"

#include <algorithm>
#include <utility>

void ScriptedPort::sendByte(std::uint8_t b)
{
    sent_.push_back(b);
    if (onSend)
        queue(onSend(b));
}

void ScriptedPort::queue(const std::vector<Reply>& replies)
{
    pending_.insert(pending_.end(), replies.begin(), replies.end());
}

bool ScriptedPort::settle()
{
    // Once elapsed_ reaches RUNAWAY_LIMIT the port fails for good, so an endless wait ends as a
    // line failure.
    if (elapsed_ >= RUNAWAY_LIMIT) {
        ranAway_ = true;
        failed_ = true;
    }
    while (!failed_ && !pending_.empty()) {
        Reply& next = pending_.front();
        if (next.kind == Reply::Kind::Action) {
            auto action = std::move(next.action);
            pending_.pop_front();
            action();
        } else if (next.kind == Reply::Kind::LineFailure) {
            pending_.pop_front();
            failed_ = true;
        } else if (next.kind == Reply::Kind::Silence && next.silence <= std::chrono::milliseconds(0)) {
            pending_.pop_front();
        } else {
            break;
        }
    }
    return failed_;
}

// The byte at the head of the script, or the noise byte of an idle line.
Poll ScriptedPort::nextByte()
{
    if (!pending_.empty() && pending_.front().kind == Reply::Kind::Byte) {
        const std::uint8_t b = pending_.front().byte;
        pending_.pop_front();
        elapsed_ += BYTE_POLL_TIME;
        return Poll::received(b);
    }
    // Noise only appears once the script is used up, so scripted silences stay silent.
    if (pending_.empty() && idleByte) {
        elapsed_ += BYTE_POLL_TIME;
        return Poll::received(*idleByte);
    }
    return Poll::empty();
}

Poll ScriptedPort::pollByte()
{
    ++polls_;
    if (settle())
        return Poll::lineFailed();
    if (const Poll p = nextByte(); p.status == Poll::Status::Byte)
        return p;
    if (!pending_.empty())
        pending_.front().silence -= EMPTY_POLL_TIME;
    elapsed_ += EMPTY_POLL_TIME;
    return Poll::empty();
}

Poll ScriptedPort::waitByte(TimePoint deadline)
{
    ++waits_;
    for (;;) {
        const bool failed = settle();
        // A wake wins over a failure seen in the same pass and is cleared, so it ends just one
        // wait.
        if (std::exchange(woken_, false))
            return Poll::empty();
        if (failed)
            return Poll::lineFailed();
        if (const Poll p = nextByte(); p.status == Poll::Status::Byte)
            return p;
        if (now() >= deadline)
            return Poll::empty();
        // Silence (scripted, or with nothing left to come) lasts to the deadline at most.
        const auto toDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        const std::chrono::milliseconds runaway = RUNAWAY_LIMIT;
        const auto silence = pending_.empty() ? runaway : pending_.front().silence;
        // Jump to the next scripted event or the deadline, whichever is first, capped by the
        // runaway limit and at least 1 ms so the loop always advances.
        const auto step = std::max(std::chrono::milliseconds(1), std::min({silence, toDeadline, runaway}));
        elapsed_ += step;
        if (!pending_.empty())
            pending_.front().silence -= step;
        if (now() >= deadline)
            return Poll::empty();
    }
}

void ScriptedPort::discardInput()
{
    // Only leading bytes go; a silence, action or failure ends the discard and keeps the bytes
    // behind it.
    while (!pending_.empty() && pending_.front().kind == Reply::Kind::Byte) {
        discarded_.push_back(pending_.front().byte);
        pending_.pop_front();
    }
}
