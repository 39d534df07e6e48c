/*
 * Turns FakePump's settings into replies. attach routes every byte sent on the port to answer,
 * which acknowledges a select and its eight parameter bytes or answers a command. acknowledge
 * applies the drop and the action through one counter that selects and parameters share.
 */
#include "fake_pump.h"

#include "pump_protocol.h"

void FakePump::attach(ScriptedPort& port)
{
    port.onSend = [this](std::uint8_t sent) { return answer(sent); };
}

std::vector<ScriptedPort::Reply> FakePump::acknowledge(std::uint8_t reply)
{
    std::vector<ScriptedPort::Reply> replies;
    const int index = acks_++;
    if (index == actionAtAck && ackAction)
        replies.push_back(ScriptedPort::action(ackAction));
    if (index != droppedAck)
        replies.push_back(ScriptedPort::byte(reply));
    return replies;
}

std::vector<ScriptedPort::Reply> FakePump::answer(std::uint8_t sent)
{
    if (paramsLeft_ > 0)
        return acknowledge(static_cast<std::uint8_t>(9 - paramsLeft_--));
    switch (sent) {
    case CMD_CONNECT:
        if (answersProbe)
            return {ScriptedPort::byte(REPLY_CONNECTED)};
        return {};
    case CMD_SELECT_A:
    case CMD_SELECT_B:
        paramsLeft_ = 8;
        return acknowledge(sent == CMD_SELECT_A ? REPLY_SELECTED_A : REPLY_SELECTED_B);
    case CMD_START:
        return afterStart;
    case CMD_HOME_BOTH:
    case CMD_HOME_A:
    case CMD_HOME_B:
        homing_ = true;
        return afterHome;
    case CMD_STOP:
        if (confirmsStop)
            return {ScriptedPort::byte(homing_ ? REPLY_HOME_DONE : REPLY_RUN_END)};
        return {};
    default:
        return {};
    }
}
