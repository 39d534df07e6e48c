#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel.h"
#include "pump_channel_settings.h"

// The eight values of a channel, declared once: every place that names, stores,
// checks or shows them (program files, RUN's checks, the control socket, the
// run history, its CSV export, sequence files) goes through this table.

enum class FieldKind {
    List,   // one item of a fixed list
    Edit,   // a typed number, held as text
    Check,  // the selection: 0 or 1
};

struct ChannelField {
    // As the messages write it: "syringe size", "flow rate", ...
    std::string_view name;
    FieldKind kind;
    // The record's text; none for the selection, which is a number.
    std::string PumpChannelSettings::*text;
    // The key of the value in JSON and the column of the CSV export.
    std::string_view key;
};

// In the order a program file stores them.
inline constexpr std::array<ChannelField, 8> CHANNEL_FIELDS = {{
    {"syringe size", FieldKind::List, &PumpChannelSettings::syringeVolume, "syringeVolume"},
    {"diameter", FieldKind::Edit, &PumpChannelSettings::syringeDiameter, "syringeDiameter"},
    {"flow rate", FieldKind::Edit, &PumpChannelSettings::flowRate, "flowRate"},
    {"flow unit", FieldKind::List, &PumpChannelSettings::flowUnit, "flowUnit"},
    {"target mode", FieldKind::List, &PumpChannelSettings::targetMode, "targetMode"},
    {"target value", FieldKind::Edit, &PumpChannelSettings::targetValue, "targetValue"},
    {"target unit", FieldKind::List, &PumpChannelSettings::targetUnit, "targetUnit"},
    {"selection", FieldKind::Check, nullptr, "selected"},
}};

// Fields by their place in the table.
enum FieldIndex : std::size_t {
    SYRINGE_SIZE_FIELD, DIAMETER_FIELD, FLOW_RATE_FIELD, FLOW_UNIT_FIELD,
    TARGET_MODE_FIELD, TARGET_VALUE_FIELD, TARGET_UNIT_FIELD, SELECTION_FIELD,
};

// A field by its name as the messages write it; an underscore may stand for
// the blank ("flow_rate").
const ChannelField* fieldNamed(std::string_view name);

// A list field's items, in list order; the target unit's are those of the
// target mode given. Empty for an edit or the selection.
std::vector<std::string_view> fieldItems(const ChannelField& field, std::string_view targetMode);

// The value as text: the record's text, or "1" / "0" for the selection
// (exactly 1 is selected).
std::string fieldText(const PumpChannelSettings& record, const ChannelField& field);

// "Syringe Pump A", as the messages name a channel, and "A".
std::string channelTitle(Channel channel);
std::string_view channelLetter(Channel channel);
// "A" or "B", in either letter case.
std::optional<Channel> channelNamed(std::string_view name);
