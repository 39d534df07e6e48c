/*
 * Holds the list and check-box rules for record values. lower folds only ASCII A to Z, so
 * beginsWithAnyCase compares every other byte exactly.
 */
#include "list_choice.h"

#include "pump_channel_settings.h"

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool beginsWithAnyCase(std::string_view item, std::string_view text)
{
    if (text.size() > item.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(item[i]) != lower(text[i]))
            return false;
    }
    return true;
}

int normalisedSelected(int selected)
{
    // Example: 3 or -1 become 0, while 2 stays, so the third state survives.
    return selected < 0 || selected > 2 ? 0 : selected;
}

bool checkBoxTicked(int selected)
{
    return normalisedSelected(selected) != 0;
}

bool isSelected(const PumpChannelSettings& settings)
{
    return settings.selected == 1;
}
