#pragma once

#include <string>
#include <vector>

#include "dosing_state.h"
#include "record_exchange.h"

// Stands in for the console: holds what its controls show, copies them into
// and out of the DosingState, and logs every call in order.
class FakeRecordExchange : public RecordExchange {
public:
    explicit FakeRecordExchange(DosingState& state) : state_(state) {}

    std::array<PumpChannelSettings, 2> controls;
    std::array<std::vector<std::string>, 2> targetUnitLists;
    std::vector<std::string> calls;

    PumpChannelSettings& control(Channel c) { return controls[channelIndex(c)]; }

    void readControls() override
    {
        calls.push_back("read");
        state_.records = controls;
    }
    void writeControls() override
    {
        calls.push_back("write");
        controls = state_.records;
    }
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override
    {
        std::string call = channel == Channel::A ? "refill A" : "refill B";
        for (const auto& item : items)
            call += " " + item;
        calls.push_back(call);
        targetUnitLists[channelIndex(channel)] = items;
    }

private:
    DosingState& state_;
};
