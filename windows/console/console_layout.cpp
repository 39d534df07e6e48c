/*
 * Keeps the console's controls as three constant tables (inputs, statics, frames) that the rest of
 * the program reads only through spans. entryFor searches them in that order and returns the first
 * entry with the id. initialItems fills each list from a dosing vocabulary, and channelControls
 * and panelControls map a channel to its panel's ids. Those two hand out references to static
 * constant records, which stay valid for the whole run.
 */
#include "console_layout.h"

#include <array>

#include "syringe_catalogue.h"
#include "units.h"

namespace ConsoleLayout {

namespace {

// The order of entries is the creation and tab order, so moving one changes where Tab goes. A
// list's height counts its opened list: the syringe volume list is 67 high against 15 for an edit.
// The "&" in a button's text picks its Alt key, so "SAVE &AS" answers Alt+A.
constexpr std::array INPUTS = {
    LayoutEntry{SYRINGE_VOLUME_A, Kind::List, "", 214, 38, 52, 67},
    LayoutEntry{SYRINGE_DIAMETER_A, Kind::Edit, "", 214, 56, 52, 15},
    LayoutEntry{FLOW_RATE_A, Kind::Edit, "", 160, 76, 52, 15},
    LayoutEntry{FLOW_UNIT_A, Kind::List, "", 214, 76, 52, 54},
    LayoutEntry{TARGET_MODE_A, Kind::List, "", 105, 98, 52, 51},
    LayoutEntry{TARGET_VALUE_A, Kind::Edit, "", 160, 98, 52, 15},
    LayoutEntry{TARGET_UNIT_A, Kind::List, "", 214, 98, 52, 49},
    LayoutEntry{SYRINGE_VOLUME_B, Kind::List, "", 489, 38, 52, 67},
    LayoutEntry{SYRINGE_DIAMETER_B, Kind::Edit, "", 489, 56, 52, 15},
    LayoutEntry{FLOW_RATE_B, Kind::Edit, "", 436, 76, 52, 15},
    LayoutEntry{FLOW_UNIT_B, Kind::List, "", 489, 76, 52, 52},
    LayoutEntry{TARGET_MODE_B, Kind::List, "", 381, 98, 52, 50},
    LayoutEntry{TARGET_VALUE_B, Kind::Edit, "", 436, 98, 52, 15},
    LayoutEntry{TARGET_UNIT_B, Kind::List, "", 490, 98, 52, 42},
    LayoutEntry{CHANNEL_CHECK_A, Kind::Check, "SYRINGE PUMP A", 30, 176, 77, 10},
    LayoutEntry{CHANNEL_CHECK_B, Kind::Check, "SYRINGE PUMP B", 30, 198, 77, 10},
    LayoutEntry{LOAD_BUTTON, Kind::Button, "&LOAD", 116, 183, 50, 19},
    LayoutEntry{SAVE_AS_BUTTON, Kind::Button, "SAVE &AS", 178, 183, 50, 19},
    LayoutEntry{SAVE_BUTTON, Kind::Button, "SA&VE", 240, 183, 50, 19},
    LayoutEntry{HOME_BUTTON, Kind::Button, "&HOME", 302, 183, 50, 19},
    LayoutEntry{RUN_BUTTON, Kind::Button, "&RUN", 364, 183, 50, 19},
    LayoutEntry{STOP_BUTTON, Kind::Button, "&STOP", 426, 183, 50, 19},
    LayoutEntry{EXIT_BUTTON, Kind::Button, "E&XIT", 488, 183, 50, 19},
};

// Sets the flag on a copy and returns it, so an entry can set it without spelling out the raised
// flag before it, and the table stays constant.
constexpr LayoutEntry hidingMnemonicMarks(LayoutEntry entry)
{
    entry.hidesMnemonicMarks = true;
    return entry;
}

// Entries with NO_ID are never looked up, because entryFor skips that id. Their text, padding
// spaces included, is shown exactly as written. Only status line B hides "&" marks.
constexpr std::array STATICS = {
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE VOLUME                      :", 32, 37, 111, 8},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE DIAMETER (mm)          :    ", 32, 56, 119, 8},
    LayoutEntry{FLOW_RATE_LABEL_A, Kind::Label, "FLOW RATE                                 :", 32, 76, 111, 8},
    LayoutEntry{TARGET_LABEL_A, Kind::Label, "DURATION / TV     : ", 32, 98, 70, 8},
    LayoutEntry{NO_ID, Kind::Label, "TIME REMAINING  :", 32, 119, 66, 8},
    LayoutEntry{TIME_REMAINING_A, Kind::Clock, " 00  : 00  : 00 ", 105, 119, 51, 13},
    LayoutEntry{STATUS_A, Kind::Status, "Ready", 31, 136, 234, 13},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE VOLUME                      :", 310, 37, 111, 8},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE DIAMETER (mm)          :    ", 310, 57, 119, 8},
    LayoutEntry{FLOW_RATE_LABEL_B, Kind::Label, "FLOW RATE                                 :", 310, 78, 111, 8},
    LayoutEntry{TARGET_LABEL_B, Kind::Label, "DURATION / TV    :", 310, 100, 66, 8},
    LayoutEntry{NO_ID, Kind::Label, "TIME REMAINING :", 310, 119, 66, 8},
    LayoutEntry{TIME_REMAINING_B, Kind::Clock, " 00  : 00  : 00 ", 381, 119, 51, 13},
    hidingMnemonicMarks(LayoutEntry{STATUS_B, Kind::Status, "Ready", 307, 136, 234, 13}),
};

// The first frame encloses the whole client area: 8+562 is less than 579 and 4+224 is less than
// 235. The two raised frames of 137 height hold panels A and B. The raised frame at y 160 holds
// the check boxes and buttons, and the last frame wraps the button row, whose buttons run from x
// 116 to 488+50=538, inside 109 to 545.
constexpr std::array FRAMES = {
    LayoutEntry{NO_ID, Kind::Frame, "", 8, 4, 562, 224},
    LayoutEntry{NO_ID, Kind::Frame, "SYRINGE PUMP A", 19, 17, 262, 137, true},
    LayoutEntry{NO_ID, Kind::Frame, "SYRINGE  PUMP B", 295, 17, 261, 137, true},
    LayoutEntry{NO_ID, Kind::Frame, "", 19, 160, 537, 59, true},
    LayoutEntry{NO_ID, Kind::Frame, "", 109, 170, 436, 39},
};

} // namespace

std::span<const LayoutEntry> inputs() { return INPUTS; }
std::span<const LayoutEntry> statics() { return STATICS; }
std::span<const LayoutEntry> frames() { return FRAMES; }

// Linear search over about forty entries.
const LayoutEntry* entryFor(int id)
{
    // The NO_ID test keeps the many unaddressed labels and frames from matching a lookup of -1, so
    // that id gives nullptr.
    for (const auto table : {inputs(), statics(), frames()})
        for (const LayoutEntry& entry : table)
            if (entry.id == id && id != NO_ID)
                return &entry;
    return nullptr;
}

// Both channels share each vocabulary.
std::vector<std::string_view> initialItems(int listId)
{
    switch (listId) {
    case SYRINGE_VOLUME_A:
    case SYRINGE_VOLUME_B: {
        std::vector<std::string_view> labels;
        // Labels follow the catalogue's order, so item i of a syringe list is catalogue entry i.
        for (const SyringeEntry& entry : SyringeCatalogue::ENTRIES)
            labels.push_back(entry.label);
        return labels;
    }
    case FLOW_UNIT_A:
    case FLOW_UNIT_B:
        return {FLOW_UNITS.begin(), FLOW_UNITS.end()};
    case TARGET_MODE_A:
    case TARGET_MODE_B:
        return {TARGET_MODES.begin(), TARGET_MODES.end()};
    case TARGET_UNIT_A:
    case TARGET_UNIT_B:
        return {DURATION_UNITS.begin(), DURATION_UNITS.end()};
    default:
        // Edits, check boxes, buttons and unknown ids start with no items.
        return {};
    }
}

} // namespace ConsoleLayout

namespace ConsoleLayout {

// Any channel other than A gets B's record.
const ChannelControls& channelControls(Channel channel)
{
    static constexpr ChannelControls A{
        .syringeVolume = SYRINGE_VOLUME_A, .syringeDiameter = SYRINGE_DIAMETER_A,
        .flowRate = FLOW_RATE_A, .flowUnit = FLOW_UNIT_A, .targetMode = TARGET_MODE_A,
        .targetValue = TARGET_VALUE_A, .targetUnit = TARGET_UNIT_A,
        .timeRemaining = TIME_REMAINING_A, .selected = CHANNEL_CHECK_A, .status = STATUS_A,
    };
    static constexpr ChannelControls B{
        .syringeVolume = SYRINGE_VOLUME_B, .syringeDiameter = SYRINGE_DIAMETER_B,
        .flowRate = FLOW_RATE_B, .flowUnit = FLOW_UNIT_B, .targetMode = TARGET_MODE_B,
        .targetValue = TARGET_VALUE_B, .targetUnit = TARGET_UNIT_B,
        .timeRemaining = TIME_REMAINING_B, .selected = CHANNEL_CHECK_B, .status = STATUS_B,
    };
    return channel == Channel::A ? A : B;
}

// Nine ids: the panel's seven inputs, its clock and its status line. The check box is left out
// because it does the switching, and target mode comes last here, unlike in ChannelControls.
const std::array<int, 9>& panelControls(Channel channel)
{
    static constexpr std::array<int, 9> A{
        SYRINGE_VOLUME_A, SYRINGE_DIAMETER_A, FLOW_RATE_A, FLOW_UNIT_A, TARGET_VALUE_A,
        TARGET_UNIT_A, TIME_REMAINING_A, STATUS_A, TARGET_MODE_A,
    };
    static constexpr std::array<int, 9> B{
        SYRINGE_VOLUME_B, SYRINGE_DIAMETER_B, FLOW_RATE_B, FLOW_UNIT_B, TARGET_VALUE_B,
        TARGET_UNIT_B, TIME_REMAINING_B, STATUS_B, TARGET_MODE_B,
    };
    return channel == Channel::A ? A : B;
}

} // namespace ConsoleLayout
