#include "scripted_port.h"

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

Poll ScriptedPort::pollByte()
{
    ++polls_;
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
            continue;
        }
        if (next.kind == Reply::Kind::LineFailure) {
            pending_.pop_front();
            failed_ = true;
            break;
        }
        if (next.kind == Reply::Kind::Silence) {
            if (next.polls-- > 0) {
                elapsed_ += EMPTY_POLL_TIME;
                return Poll::empty();
            }
            pending_.pop_front();
            continue;
        }
        const std::uint8_t b = next.byte;
        pending_.pop_front();
        elapsed_ += BYTE_POLL_TIME;
        return Poll::received(b);
    }
    if (failed_)
        return Poll::lineFailed();
    if (idleByte) {
        elapsed_ += BYTE_POLL_TIME;
        return Poll::received(*idleByte);
    }
    elapsed_ += EMPTY_POLL_TIME;
    return Poll::empty();
}
