#pragma once

#include <string>
#include <vector>

#include "channel.h"

// What the dosing operations need of the console: its two data exchanges and
// the refill of a channel's target-unit list. Neither exchange raises any of the
// console's change reactions.
class RecordExchange {
public:
    virtual ~RecordExchange() = default;

    // Copies every bound control of both panels into the two records.
    virtual void readControls() = 0;
    // Copies both records into their controls.
    virtual void writeControls() = 0;
    // Empties the channel's target-unit list and fills it with these items.
    virtual void refillTargetUnits(Channel channel, const std::vector<std::string>& items) = 0;
};
