/*
 * Holds the console's controls as constant tables: the inputs in tab order, the static texts, the
 * frames, the items each list starts with, and which ids make up each channel's record fields and
 * panel. Channel A's controls sit on the left half and channel B's on the right. Each field has
 * the same place in both channel tables, so code that takes a channel looks up the id and never
 * needs the numbers itself.
 */
#include "console_layout.h"

#include <array>

namespace ConsoleLayout {

namespace {

// Each list's id pairs with a case in initialItems, and each input has a field in ChannelControls
// or is a button. For example, 1005 sits at x 214 beside the flow rate edit 1004 at x 160, and it
// starts with the four flow units.
constexpr std::array INPUTS = {
    LayoutEntry{1000, Kind::List, "", 214, 38, 52, 67},
    LayoutEntry{1002, Kind::Edit, "", 214, 56, 52, 15},
    LayoutEntry{1004, Kind::Edit, "", 160, 76, 52, 15},
    LayoutEntry{1005, Kind::List, "", 214, 76, 52, 54},
    LayoutEntry{1046, Kind::List, "", 105, 98, 52, 51},
    LayoutEntry{1007, Kind::Edit, "", 160, 98, 52, 15},
    LayoutEntry{1013, Kind::List, "", 214, 98, 52, 49},
    LayoutEntry{1031, Kind::List, "", 489, 38, 52, 67},
    LayoutEntry{1032, Kind::Edit, "", 489, 56, 52, 15},
    LayoutEntry{1033, Kind::Edit, "", 436, 76, 52, 15},
    LayoutEntry{1035, Kind::List, "", 489, 76, 52, 52},
    LayoutEntry{1047, Kind::List, "", 381, 98, 52, 50},
    LayoutEntry{1034, Kind::Edit, "", 436, 98, 52, 15},
    LayoutEntry{1036, Kind::List, "", 490, 98, 52, 42},
    LayoutEntry{1028, Kind::Check, "SYRINGE PUMP A", 30, 176, 77, 10},
    LayoutEntry{1029, Kind::Check, "SYRINGE PUMP B", 30, 198, 77, 10},
    LayoutEntry{1051, Kind::Button, "&LOAD", 116, 183, 50, 19},
    LayoutEntry{1050, Kind::Button, "SAVE &AS", 178, 183, 50, 19},
    LayoutEntry{1049, Kind::Button, "SA&VE", 240, 183, 50, 19},
    LayoutEntry{1008, Kind::Button, "&HOME", 302, 183, 50, 19},
    LayoutEntry{1009, Kind::Button, "&RUN", 364, 183, 50, 19},
    LayoutEntry{1010, Kind::Button, "&STOP", 426, 183, 50, 19},
    LayoutEntry{1011, Kind::Button, "E&XIT", 488, 183, 50, 19},
};

// Labels 1003, 1006, 1016 and 1017 carry ids, but no channel table names them, so panelControls
// never switches them off. The clocks start at zero time and the status lines at Ready.
constexpr std::array STATICS = {
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE VOLUME                      :", 32, 37, 111, 8},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE DIAMETER (mm)          :    ", 32, 56, 119, 8},
    LayoutEntry{1003, Kind::Label, "FLOW RATE                                 :", 32, 76, 111, 8},
    LayoutEntry{1006, Kind::Label, "DURATION / TV     : ", 32, 98, 70, 8},
    LayoutEntry{NO_ID, Kind::Label, "TIME REMAINING  :", 32, 119, 66, 8},
    LayoutEntry{1012, Kind::Clock, " 00  : 00  : 00 ", 105, 119, 51, 13},
    LayoutEntry{1043, Kind::Status, "Ready", 31, 136, 234, 13},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE VOLUME                      :", 310, 37, 111, 8},
    LayoutEntry{NO_ID, Kind::Label, "SYRINGE DIAMETER (mm)          :    ", 310, 57, 119, 8},
    LayoutEntry{1016, Kind::Label, "FLOW RATE                                 :", 310, 78, 111, 8},
    LayoutEntry{1017, Kind::Label, "DURATION / TV    :", 310, 100, 66, 8},
    LayoutEntry{NO_ID, Kind::Label, "TIME REMAINING :", 310, 119, 66, 8},
    LayoutEntry{1037, Kind::Clock, " 00  : 00  : 00 ", 381, 119, 51, 13},
    LayoutEntry{1042, Kind::Status, "Ready", 307, 136, 234, 13},
};

// The first frame spans 8 to 570 by 4 to 228 and holds the others. The two raised panels and the
// raised lower band split it, and the last frame surrounds the seven buttons at y 183.
constexpr std::array FRAMES = {
    LayoutEntry{NO_ID, Kind::Frame, "", 8, 4, 562, 224},
    LayoutEntry{NO_ID, Kind::Frame, "SYRINGE PUMP A", 19, 17, 262, 137, true},
    LayoutEntry{NO_ID, Kind::Frame, "SYRINGE  PUMP B", 295, 17, 261, 137, true},
    LayoutEntry{NO_ID, Kind::Frame, "", 19, 160, 537, 59, true},
    LayoutEntry{NO_ID, Kind::Frame, "", 109, 170, 436, 39},
};

// Seventeen syringe sizes in rising volume, shared by both panels' volume lists.
constexpr std::array<const char*, 17> SYRINGE_VOLUMES = {
    "10ul", "25ul", "50ul", "100ul", "250ul", "500ul", "1ml", "2.5ml", "3ml",
    "5ml", "10ml", "20ml", "30ml", "50ml", "60ml", "100ml", "140ml",
};
constexpr std::array<const char*, 4> FLOW_UNITS = {"ul/hr", "ul/min", "ml/hr", "ml/min"};
constexpr std::array<const char*, 2> TARGET_MODES = {"Duration", "T_Volume"};
constexpr std::array<const char*, 3> TARGET_UNITS = {"Second", "Minute", "Hour"};

} // namespace

std::span<const LayoutEntry> inputs() { return INPUTS; }
std::span<const LayoutEntry> statics() { return STATICS; }
std::span<const LayoutEntry> frames() { return FRAMES; }

// Both channels' lists for one field get the same items, so 1013 and 1036 both start with Second,
// Minute and Hour. Edits, labels and any unknown id fall to the default and get an empty span.
std::span<const char* const> initialItems(int listId)
{
    switch (listId) {
    case 1000: case 1031: return SYRINGE_VOLUMES;
    case 1005: case 1035: return FLOW_UNITS;
    case 1046: case 1047: return TARGET_MODES;
    case 1013: case 1036: return TARGET_UNITS;
    default: return {};
    }
}

} // namespace ConsoleLayout

namespace ConsoleLayout {

// The tables are static, so the returned reference stays valid for the whole program. Any channel
// other than A gets B's ids.
const ChannelControls& channelControls(Channel channel)
{
    static constexpr ChannelControls A{1000, 1002, 1004, 1005, 1046, 1007, 1013, 1012, 1028, 1043};
    static constexpr ChannelControls B{1031, 1032, 1033, 1035, 1047, 1034, 1036, 1037, 1029, 1042};
    return channel == Channel::A ? A : B;
}

// The nine ids are the record's controls without the check box itself, so an unticked channel can
// still be ticked again.
const std::array<int, 9>& panelControls(Channel channel)
{
    static constexpr std::array<int, 9> A{1000, 1002, 1004, 1005, 1007, 1013, 1012, 1043, 1046};
    static constexpr std::array<int, 9> B{1031, 1032, 1033, 1035, 1034, 1036, 1037, 1042, 1047};
    return channel == Channel::A ? A : B;
}

} // namespace ConsoleLayout
