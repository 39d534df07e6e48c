#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

struct PumpChannelSettings;

// What a list or a check box of the console shows for a record's value. The
// console, pump-run's window-less console and the program file reader all go
// by these rules.

// Whether the item begins with the text, in any letter case.
bool beginsWithAnyCase(std::string_view item, std::string_view text);

// The item a list shows when the text is written into it: the first item from
// the top that begins with the text, in any letter case, so an empty text picks
// the first item. None when no item begins so; the list then keeps what it showed.
template <typename Items>
std::optional<std::size_t> listChoice(const Items& items, std::string_view text)
{
    std::size_t index = 0;
    for (const auto& item : items) {
        if (beginsWithAnyCase(item, text))
            return index;
        ++index;
    }
    return std::nullopt;
}

// A `selected` value as a check box takes it: below 0 or above 2 becomes 0.
int normalisedSelected(int selected);

// Whether the box shows ticked for a normalised value (1, and 2 as its third state).
bool checkBoxTicked(int selected);

// Whether a channel takes part in RUN and HOME and is saved as selected: its
// `selected` is exactly 1.
bool isSelected(const PumpChannelSettings& settings);
