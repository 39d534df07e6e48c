/*
 * Looks up syringe labels and their proposed flow rates in the fixed ENTRIES table. The
 * console-level selectSyringe wraps the record-level one between a control read and a control
 * write.
 */
#include "syringe_catalogue.h"

#include "dosing_state.h"
#include "record_exchange.h"

const std::vector<std::string_view>& SyringeCatalogue::labels()
{
    // Built once, on the first call. The views point into ENTRIES, which lasts for the whole
    // program.
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> labels;
        for (const SyringeEntry& entry : ENTRIES)
            labels.push_back(entry.label);
        return labels;
    }();
    return all;
}

std::optional<std::string_view> SyringeCatalogue::defaultFlowRate(std::string_view label)
{
    for (const auto& entry : ENTRIES) {
        if (entry.label == label)
            return entry.defaultFlowRate;
    }
    return std::nullopt;
}

void selectSyringe(PumpChannelSettings& settings)
{
    if (const auto flowRate = SyringeCatalogue::defaultFlowRate(settings.syringeVolume)) {
        settings.flowRate = *flowRate;
        settings.flowUnit = "ul/hr";
    }
    // Cleared even when the label is unknown.
    settings.syringeDiameter.clear();
}

void selectSyringe(DosingState& state, Channel channel, RecordExchange& console)
{
    console.readControls();
    selectSyringe(state.record(channel));
    console.writeControls();
}
