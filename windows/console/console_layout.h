#pragma once

#include <span>
#include <string_view>
#include <vector>

// The console window's layout as data: every control with its id, kind, text at
// creation and place in dialog units. The window is built from these tables.
namespace ConsoleLayout {

// The id of every control the program addresses.
enum ControlId : int {
    NO_ID = -1, // a control that is never addressed

    SYRINGE_VOLUME_A = 1000,
    SYRINGE_DIAMETER_A = 1002,
    FLOW_RATE_LABEL_A = 1003,
    FLOW_RATE_A = 1004,
    FLOW_UNIT_A = 1005,
    TARGET_LABEL_A = 1006,
    TARGET_VALUE_A = 1007,
    TIME_REMAINING_A = 1012,
    TARGET_UNIT_A = 1013,
    CHANNEL_CHECK_A = 1028,
    STATUS_A = 1043,
    TARGET_MODE_A = 1046,

    FLOW_RATE_LABEL_B = 1016,
    TARGET_LABEL_B = 1017,
    CHANNEL_CHECK_B = 1029,
    SYRINGE_VOLUME_B = 1031,
    SYRINGE_DIAMETER_B = 1032,
    FLOW_RATE_B = 1033,
    TARGET_VALUE_B = 1034,
    FLOW_UNIT_B = 1035,
    TARGET_UNIT_B = 1036,
    TIME_REMAINING_B = 1037,
    STATUS_B = 1042,
    TARGET_MODE_B = 1047,

    HOME_BUTTON = 1008,
    RUN_BUTTON = 1009,
    STOP_BUTTON = 1010,
    EXIT_BUTTON = 1011,
    SAVE_BUTTON = 1049,
    SAVE_AS_BUTTON = 1050,
    LOAD_BUTTON = 1051,
};

enum class Kind { List, Edit, Label, Clock, Status, Check, Button, Frame };

struct LayoutEntry {
    int id;           // a ControlId
    Kind kind;
    const char* text;
    int x, y, w, h;   // dialog units; a list's height includes its opened list
    bool raised = false; // frames only
    // The text's "&" marks a mnemonic, as on a button, so it is not shown ("&&"
    // shows one). Status line B was made that way, unlike status line A.
    bool hidesMnemonicMarks = false;
};

// The window's client size in dialog units.
inline constexpr int WIDTH = 579;
inline constexpr int HEIGHT = 235;

// Lists, edits, check boxes and buttons in creation order, which is also the
// tab order.
std::span<const LayoutEntry> inputs();
// Labels, clocks and status lines, panel A then panel B.
std::span<const LayoutEntry> statics();
// Frames; they lie beneath every other control.
std::span<const LayoutEntry> frames();

// The entry of an addressed control; nullptr for an id not in the tables.
const LayoutEntry* entryFor(int id);

// The items a list holds at creation, from the dosing vocabularies; empty for
// any other id.
std::vector<std::string_view> initialItems(int listId);

} // namespace ConsoleLayout

#include <array>

#include "channel.h"

namespace ConsoleLayout {

// The controls each record field of a channel is bound to, and the channel's
// status line (bound to no field).
struct ChannelControls {
    int syringeVolume, syringeDiameter, flowRate, flowUnit, targetMode, targetValue,
        targetUnit, timeRemaining, selected, status;
};

const ChannelControls& channelControls(Channel channel);

// The controls a channel's check box switches on and off: the panel's inputs,
// clock and status line; its labels stay as they are.
const std::array<int, 9>& panelControls(Channel channel);

} // namespace ConsoleLayout
