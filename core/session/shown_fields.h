#pragma once

#include <array>
#include <string>
#include <vector>

#include "channel.h"
#include "channel_fields.h"
#include "dosing_state.h"

// What the console's controls of one channel show, kept by the session whether
// or not a window shows them: each value as its control shows it (a list's
// chosen item, "" while none is; an edit's text; "1" or "0" for the check
// box), each list's items, the remaining time, the status line and what is
// enabled. A window draws exactly this.
struct ShownChannel {
    std::array<std::string, CHANNEL_FIELDS.size()> values;
    std::array<std::vector<std::string>, CHANNEL_FIELDS.size()> items;
    std::string timeRemaining;
    std::string status = "Ready";
    bool checkBoxEnabled = true;  // a job disables the check boxes it must keep
    bool panelEnabled = true;     // a channel's controls, by its selection

    const std::string& value(std::size_t field) const { return values[field]; }
    bool operator==(const ShownChannel&) const = default;
};

// Both channels' controls, and the two data exchanges between them and the
// records: *read the controls into the records* and *write the records to the
// controls*, by the rules of each kind of control.
class ShownFields {
public:
    ShownFields();

    ShownChannel& channel(Channel c) { return channels_[channelIndex(c)]; }
    const ShownChannel& channel(Channel c) const { return channels_[channelIndex(c)]; }

    // Every value, the remaining time and the selection into the records.
    void readInto(DosingState& state) const;
    // The records into the controls: a list shows the first item that begins
    // with the record's text (any letter case) and keeps its item when none
    // does; an edit takes the text; the check box is ticked for 1 (and 2), and
    // the record's `selected` is normalised as the box takes it.
    void writeFrom(DosingState& state);
    // Empties the channel's target-unit list and fills it with these items;
    // none is chosen.
    void refillTargetUnits(Channel c, const std::vector<std::string>& items);

private:
    std::array<ShownChannel, 2> channels_;
};
