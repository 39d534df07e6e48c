#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scripted_port.h"

// A pump controller scripted for one job: it answers the probe, acknowledges
// selects and parameter bytes, and plays a scripted tail after the start or home
// command. It can leave out one acknowledgement or the stop confirmation.
struct FakePump {
    bool answersProbe = true;
    // Index of the acknowledgement never sent, counting selects and parameter
    // bytes over the whole transfer from 0; -1 sends them all.
    int droppedAck = -1;
    // Runs just before the acknowledgement of this index is sent (e.g. a STOP press).
    int actionAtAck = -1;
    std::function<void()> ackAction;
    std::vector<ScriptedPort::Reply> afterStart;
    std::vector<ScriptedPort::Reply> afterHome;
    bool confirmsStop = true;

    // Wires this pump's behaviour into the port; the pump must outlive the port's use.
    void attach(ScriptedPort& port);

private:
    std::vector<ScriptedPort::Reply> answer(std::uint8_t sent);
    std::vector<ScriptedPort::Reply> acknowledge(std::uint8_t reply);

    int paramsLeft_ = 0;
    int acks_ = 0;
    bool homing_ = false;
};
