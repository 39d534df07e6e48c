#include "headless_program_console.h"

#include "syringe_catalogue.h"
#include "units.h"

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool beginsWith(std::string_view item, std::string_view prefix)
{
    if (prefix.size() > item.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(item[i]) != lower(prefix[i]))
            return false;
    return true;
}

// An empty text begins every item, so it shows the first.
template <typename Items>
void showInList(const Items& items, const std::string& text, std::string& shown)
{
    for (const auto& item : items) {
        if (beginsWith(item, text)) {
            shown = std::string(item);
            return;
        }
    }
}

const std::vector<std::string_view>& syringeLabels()
{
    static const std::vector<std::string_view> labels = [] {
        std::vector<std::string_view> all;
        for (const SyringeEntry& entry : SyringeCatalogue::ENTRIES)
            all.push_back(entry.label);
        return all;
    }();
    return labels;
}

} // namespace

HeadlessProgramConsole::HeadlessProgramConsole(DosingState& state, std::string programPath)
    : state_(state), programPath_(std::move(programPath))
{
    for (Controls& controls : controls_)
        controls.targetUnits = targetUnitsOf(DURATION_MODE)->items;
    for (PumpChannelSettings& record : state_.records)
        applyDefaults(record);
    writeControls();
}

void HeadlessProgramConsole::readControls()
{
    for (Channel channel : {Channel::A, Channel::B}) {
        PumpChannelSettings& record = state_.record(channel);
        const std::string timeRemaining = record.timeRemaining;
        record = controls_[channelIndex(channel)].shown;
        record.timeRemaining = timeRemaining;
    }
}

void HeadlessProgramConsole::writeControls()
{
    for (Channel channel : {Channel::A, Channel::B}) {
        PumpChannelSettings& record = state_.record(channel);
        Controls& controls = controls_[channelIndex(channel)];
        PumpChannelSettings& shown = controls.shown;
        showInList(syringeLabels(), record.syringeVolume, shown.syringeVolume);
        shown.syringeDiameter = record.syringeDiameter;
        shown.flowRate = record.flowRate;
        showInList(FLOW_UNITS, record.flowUnit, shown.flowUnit);
        showInList(TARGET_MODES, record.targetMode, shown.targetMode);
        shown.targetValue = record.targetValue;
        showInList(controls.targetUnits, record.targetUnit, shown.targetUnit);
        if (record.selected < 0 || record.selected > 2)
            record.selected = 0;
        shown.selected = record.selected != 0 ? 1 : 0;
    }
}

void HeadlessProgramConsole::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    Controls& controls = controls_[channelIndex(channel)];
    controls.targetUnits = items;
    controls.shown.targetUnit.clear();
}
