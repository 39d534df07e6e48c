#pragma once

#include "record_exchange.h"

// RUN without a window: the records are all there is, so the two exchanges and
// the unit-list refill have nothing to copy.
class HeadlessRecordExchange : public RecordExchange {
public:
    void readControls() override {}
    void writeControls() override {}
    void refillTargetUnits(Channel, const std::vector<std::string>&) override {}
};
