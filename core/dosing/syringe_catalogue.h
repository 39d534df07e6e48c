#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "channel.h"

struct DosingState;
struct PumpChannelSettings;
class RecordExchange;

struct SyringeEntry {
    std::string_view label;
    std::string_view defaultFlowRate; // in "ul/hr"
};

// The syringe sizes the console offers, in list order, each with the flow rate
// proposed when it is picked.
class SyringeCatalogue {
public:
    static constexpr std::array<SyringeEntry, 17> ENTRIES = {{
        {"10ul", "0.001"}, {"25ul", "0.003"}, {"50ul", "0.005"}, {"100ul", "0.009"},
        {"250ul", "0.021"}, {"500ul", "0.042"}, {"1ml", "0.083"}, {"2.5ml", "0.207"},
        {"3ml", "0.288"}, {"5ml", "0.414"}, {"10ml", "0.828"}, {"20ml", "1.414"},
        {"30ml", "1.817"}, {"50ml", "3.277"}, {"60ml", "2.757"}, {"100ml", "4.746"},
        {"140ml", "5.746"},
    }};

    // The labels alone, in list order.
    static const std::vector<std::string_view>& labels();

    // The flow rate for an exactly equal label, or none.
    static std::optional<std::string_view> defaultFlowRate(std::string_view label);
};

// A syringe size was picked in the record: propose its flow rate in "ul/hr"
// (when the catalogue knows the label) and blank the diameter, which belongs to
// the old syringe. The remaining time is left alone.
void selectSyringe(PumpChannelSettings& settings);

// The console's reaction to a pick in a channel's syringe list: read the
// controls, apply selectSyringe to that channel, write the controls.
void selectSyringe(DosingState& state, Channel channel, RecordExchange& console);
