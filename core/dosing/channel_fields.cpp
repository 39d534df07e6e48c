/*
 * Looks up entries of the CHANNEL_FIELDS table by name, lists a list field's items and reads any
 * field's value from a settings record as text.
 */
#include "channel_fields.h"

#include "list_choice.h"
#include "syringe_catalogue.h"
#include "units.h"

const ChannelField* fieldNamed(std::string_view name)
{
    // Only underscores become blanks, and the match is case-sensitive.
    std::string blanked(name);
    for (char& c : blanked)
        if (c == '_')
            c = ' ';
    for (const ChannelField& field : CHANNEL_FIELDS)
        if (field.name == blanked)
            return &field;
    return nullptr;
}

std::vector<std::string_view> fieldItems(const ChannelField& field, std::string_view targetMode)
{
    // List fields are recognised by the record member they point to; the diameter, flow rate and
    // target value edits, and the selection, fall through to an empty list.
    if (field.text == &PumpChannelSettings::syringeVolume)
        return SyringeCatalogue::labels();
    if (field.text == &PumpChannelSettings::flowUnit)
        return {FLOW_UNITS.begin(), FLOW_UNITS.end()};
    if (field.text == &PumpChannelSettings::targetMode)
        return {TARGET_MODES.begin(), TARGET_MODES.end()};
    // A target mode other than the volume or duration mode gives no units.
    if (field.text == &PumpChannelSettings::targetUnit) {
        if (targetMode == VOLUME_MODE)
            return {VOLUME_UNITS.begin(), VOLUME_UNITS.end()};
        if (targetMode == DURATION_MODE)
            return {DURATION_UNITS.begin(), DURATION_UNITS.end()};
    }
    return {};
}

std::string fieldText(const PumpChannelSettings& record, const ChannelField& field)
{
    // Only the selection has a null text member; its text comes from isSelected.
    if (field.text)
        return record.*field.text;
    return isSelected(record) ? "1" : "0";
}

std::string_view channelLetter(Channel channel) { return channel == Channel::A ? "A" : "B"; }

std::string channelTitle(Channel channel) { return "Syringe Pump " + std::string(channelLetter(channel)); }

std::optional<Channel> channelNamed(std::string_view name)
{
    // Only the bare letter matches; "A " or "pump A" gives none.
    if (name == "A" || name == "a")
        return Channel::A;
    if (name == "B" || name == "b")
        return Channel::B;
    return std::nullopt;
}
