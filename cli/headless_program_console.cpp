/*
 * Stands in for the console's controls during LOAD: writeControls fills each channel's shown
 * record from the real one through the list rule, and readControls copies it back.
 */
#include "headless_program_console.h"

#include "list_choice.h"
#include "syringe_catalogue.h"
#include "units.h"

namespace {

// What a list shows for the text: the item the list rule picks, else what it showed.
template <typename Items>
void showInList(const Items& items, const std::string& text, std::string& shown)
{
    // With no pick from the list rule the shown value stays as it was.
    if (const auto index = listChoice(items, text))
        shown = std::string(items[*index]);
}

} // namespace

HeadlessProgramConsole::HeadlessProgramConsole(DosingState& state, std::string programPath)
    : state_(state), programPath_(std::move(programPath))
{
    // Each channel's unit list starts as the duration mode's items, before any refill.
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
        // writeControls never sets the shown countdown text, so the record's own is kept across
        // the copy.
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
        showInList(SyringeCatalogue::labels(), record.syringeVolume, shown.syringeVolume);
        shown.syringeDiameter = record.syringeDiameter;
        shown.flowRate = record.flowRate;
        showInList(FLOW_UNITS, record.flowUnit, shown.flowUnit);
        showInList(TARGET_MODES, record.targetMode, shown.targetMode);
        shown.targetValue = record.targetValue;
        showInList(controls.targetUnits, record.targetUnit, shown.targetUnit);
        // The record's selected value is normalised in place; the box shows 1 or 0 by whether it
        // counts as ticked.
        record.selected = normalisedSelected(record.selected);
        shown.selected = checkBoxTicked(record.selected) ? 1 : 0;
    }
}

void HeadlessProgramConsole::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    Controls& controls = controls_[channelIndex(channel)];
    controls.targetUnits = items;
    // A refilled list shows no unit until the next writeControls picks one from the new items.
    controls.shown.targetUnit.clear();
}
