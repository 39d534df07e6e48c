/*
 * Builds both channels' shown controls and exchanges them with the records. The constructor fills
 * each list with its duration-mode items, leaves the box unticked and sets the zero time text.
 * readInto copies the text fields, the remaining time and the selection into the records.
 * writeFrom copies them back, following each control kind's rules.
 */
#include "shown_fields.h"

#include "list_choice.h"
#include "units.h"

namespace {

constexpr const char* CREATED_TIME_TEXT = " 00  : 00  : 00 ";

} // namespace

ShownFields::ShownFields()
{
    for (ShownChannel& shown : channels_) {
        // The target-unit list starts with its duration-mode items; refillTargetUnits replaces
        // them later.
        for (std::size_t field = 0; field < CHANNEL_FIELDS.size(); ++field)
            for (std::string_view item : fieldItems(CHANNEL_FIELDS[field], DURATION_MODE))
                shown.items[field].emplace_back(item);
        shown.values[SELECTION_FIELD] = "0";
        shown.timeRemaining = CREATED_TIME_TEXT;
    }
}

void ShownFields::readInto(DosingState& state) const
{
    for (Channel c : {Channel::A, Channel::B}) {
        const ShownChannel& shown = channel(c);
        PumpChannelSettings& record = state.record(c);
        for (std::size_t field = 0; field < CHANNEL_FIELDS.size(); ++field)
            if (CHANNEL_FIELDS[field].text)
                record.*CHANNEL_FIELDS[field].text = shown.values[field];
        record.timeRemaining = shown.timeRemaining;
        // Any value other than "1" reads as unselected.
        record.selected = shown.values[SELECTION_FIELD] == "1" ? 1 : 0;
    }
}

void ShownFields::writeFrom(DosingState& state)
{
    for (Channel c : {Channel::A, Channel::B}) {
        ShownChannel& shown = channel(c);
        PumpChannelSettings& record = state.record(c);
        for (std::size_t field = 0; field < CHANNEL_FIELDS.size(); ++field) {
            const ChannelField& f = CHANNEL_FIELDS[field];
            if (f.kind == FieldKind::Edit) {
                shown.values[field] = record.*f.text;
            } else if (f.kind == FieldKind::List) {
                // A list whose items hold no match keeps its previous value; for example, a
                // record's "ml" against items "mL" and "uL" shows "mL".
                if (const auto index = listChoice(shown.items[field], record.*f.text))
                    shown.values[field] = shown.items[field][*index];
            }
        }
        shown.timeRemaining = record.timeRemaining;
        // Normalised first, so the box and the record agree.
        record.selected = normalisedSelected(record.selected);
        shown.values[SELECTION_FIELD] = checkBoxTicked(record.selected) ? "1" : "0";
    }
}

void ShownFields::refillTargetUnits(Channel c, const std::vector<std::string>& items)
{
    ShownChannel& shown = channel(c);
    shown.items[TARGET_UNIT_FIELD] = items;
    // Cleared so that no item is chosen until the next write.
    shown.values[TARGET_UNIT_FIELD].clear();
}
