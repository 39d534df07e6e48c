/*
 * Builds the two channel records that loading a program file produces. Each record first takes the
 * start-up values from applyDefaults, and loadChannel then copies the stored fields over them.
 * Fields whose values come from the console's lists are matched against those lists through choose
 * and beginsWith. The target mode is settled before the target unit, because the mode decides
 * which unit list the unit is matched against.
 */
#include "program_records.h"

#include <span>
#include <string_view>

#include "channel.h"
#include "program_file.h"
#include "syringe_catalogue.h"
#include "units.h"

namespace {

// Case-insensitive prefix test that folds ASCII letters only. For example, "Minute" begins with
// "min", but a prefix longer than the item never matches.
bool beginsWith(std::string_view item, std::string_view prefix)
{
    if (prefix.size() > item.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(item[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// The list's choice for a written value: the first item it begins, else the current one.
std::string choose(std::span<const std::string_view> items, const std::string& value, const std::string& current)
{
    // Every item begins with an empty prefix, so without this check an empty value would pick the
    // first item instead of keeping the current one.
    if (value.empty())
        return current;
    // Items are tried in list order, so when the value is a prefix of several items, the earliest
    // one wins.
    for (const std::string_view item : items)
        if (beginsWith(item, value))
            return std::string(item);
    return current;
}

// Any mode other than VOLUME_MODE, including an unrecognised one, gets the duration units.
std::span<const std::string_view> targetUnitsOf(const std::string& mode)
{
    if (mode == VOLUME_MODE)
        return VOLUME_UNITS;
    return DURATION_UNITS;
}

std::string forcedUnitOf(const std::string& mode)
{
    return mode == VOLUME_MODE ? "ml" : "Minute";
}

void loadChannel(PumpChannelSettings& record, const PumpChannelSettings& stored)
{
    // Built on the first call only: the syringe catalogue's labels, in catalogue order.
    static const auto syringes = [] {
        std::array<std::string_view, SyringeCatalogue::ENTRIES.size()> labels{};
        for (std::size_t i = 0; i < labels.size(); ++i)
            labels[i] = SyringeCatalogue::ENTRIES[i].label;
        return labels;
    }();
    record.syringeVolume = choose(syringes, stored.syringeVolume, record.syringeVolume);
    record.syringeDiameter = stored.syringeDiameter;
    record.flowRate = stored.flowRate;
    record.flowUnit = choose(FLOW_UNITS, stored.flowUnit, record.flowUnit);
    const std::string mode = choose(TARGET_MODES, stored.targetMode, record.targetMode);
    // On a mode change the unit is first reset to the new mode's forced unit. A stored unit that
    // matches nothing in the new list then falls back to that unit, not the old mode's. For
    // example, a switch to VOLUME_MODE with an empty stored unit ends at "ml".
    if (mode != record.targetMode) {
        record.targetMode = mode;
        record.targetUnit = forcedUnitOf(mode);
    }
    record.targetValue = stored.targetValue;
    record.targetUnit = choose(targetUnitsOf(record.targetMode), stored.targetUnit, record.targetUnit);
    // Only 1 and 2 count as selected; 0, negative or any other number gives 0.
    record.selected = stored.selected == 1 || stored.selected == 2 ? 1 : 0;
}

} // namespace

std::array<PumpChannelSettings, 2> recordsFromProgram(const ProgramFile& program)
{
    std::array<PumpChannelSettings, 2> records;
    for (const Channel channel : {Channel::A, Channel::B}) {
        PumpChannelSettings& record = records[channelIndex(channel)];
        // Defaults come first, so fields that are unmatched or empty fall back to the start-up
        // values.
        applyDefaults(record);
        loadChannel(record, program.channels[channelIndex(channel)]);
    }
    return records;
}
