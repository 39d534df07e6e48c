#pragma once

#include <span>

// The console window's layout as data: every control with its id, kind, text at
// creation and place in dialog units. The window is built from these tables.
namespace ConsoleLayout {

enum class Kind { List, Edit, Label, Clock, Status, Check, Button, Frame };

struct LayoutEntry {
    int id;           // NO_ID for controls that are never addressed
    Kind kind;
    const char* text;
    int x, y, w, h;   // dialog units; a list's height includes its opened list
    bool raised = false; // frames only
};

inline constexpr int NO_ID = -1;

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

// The items a list holds at creation; empty for any other id.
std::span<const char* const> initialItems(int listId);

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
