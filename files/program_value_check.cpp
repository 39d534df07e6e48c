/*
 * Validates the sixteen text values of a program file, eight per channel, and reports the first
 * one its field cannot hold. firstValueFault runs a ChannelCheck for channel A at position 0 and
 * then channel B at position 8. Each ChannelCheck walks its fields in file order and picks a list,
 * number, target or selection check by field position. The target value and target unit depend on
 * the mode at field 4, which relies on that field passing first. The vector is borrowed, not
 * copied, and must hold at least sixteen values.
 */
#include "program_value_check.h"

#include <array>

#include "list_choice.h"
#include "number_text.h"
#include "syringe_catalogue.h"
#include "units.h"

namespace {

constexpr std::size_t VALUES_PER_CHANNEL = 8;

// The order matches the file order and the case numbers in fieldFault.
constexpr std::array<const char*, VALUES_PER_CHANNEL> FIELD_NAMES = {
    "syringe size", "diameter", "flow rate", "flow unit",
    "target mode", "target value", "target unit", "selection",
};

template <typename Items>
std::string joined(const Items& items)
{
    // A separator goes before every item except the first, e.g. {"ml/hr", "ml/min"} gives "ml/hr,
    // ml/min".
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += ", ";
        text += item;
    }
    return text;
}

std::string_view trimmedBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Spaces and tabs are cut from both ends, e.g. " 1\t" gives "1"; text made only of blanks
    // gives an empty view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Why the value cannot be held by a list of these items, or none.
template <typename Items>
std::optional<std::string> listFault(const Items& items, std::string_view value, bool emptyAllowed)
{
    // An empty value is refused here only when empty is not allowed; otherwise listChoice still
    // decides whether it selects an item.
    if ((value.empty() && !emptyAllowed) || !listChoice(items, value))
        return "is not one of " + joined(items) + ".";
    return std::nullopt;
}

std::optional<std::string> numberFault(std::string_view value)
{
    // An empty value is accepted in a number field; any other text must be one decimal number.
    if (value.empty() || isDecimalNumber(value))
        return std::nullopt;
    return "is not a number.";
}

// Checks the eight values of one channel; `first` is the file position of its
// syringe size, counted from 0.
class ChannelCheck {
public:
    ChannelCheck(const std::vector<std::string_view>& values, std::size_t first)
        : values_(values), first_(first) {}

    std::optional<std::string> firstFault() const
    {
        for (std::size_t field = 0; field < VALUES_PER_CHANNEL; ++field) {
            // Values are numbered from 1 across the whole file, e.g. the flow unit of pump B is 8
            // + 3 + 1 = 12.
            if (auto fault = fieldFault(field))
                return "Value " + std::to_string(first_ + field + 1) + ", the " + FIELD_NAMES[field]
                    + " of Syringe Pump " + (first_ == 0 ? "A" : "B") + ": \""
                    + std::string(value(field)) + "\" " + *fault;
        }
        return std::nullopt;
    }

private:
    // field counts from this channel's first value, so it runs from 0 to 7.
    std::string_view value(std::size_t field) const { return values_[first_ + field]; }

    std::optional<std::string> fieldFault(std::size_t field) const
    {
        const std::string_view text = value(field);
        switch (field) {
        case 0: return listFault(SyringeCatalogue::labels(), text, true);
        case 3: return listFault(FLOW_UNITS, text, false);
        case 4: return listFault(TARGET_MODES, text, false);
        case 5: return targetValueFault(text);
        // This relies on field 4 having passed already; without that, targetMode would dereference
        // an empty listChoice result.
        case 6: return listFault(targetUnitsOf(targetMode())->items, text, false);
        case 7: return selectionFault(text);
        default: return numberFault(text);
        }
    }

    // The mode the file's mode value selects; checked before the value and the
    // unit that depend on it.
    std::string_view targetMode() const { return TARGET_MODES[*listChoice(TARGET_MODES, value(4))]; }

    std::optional<std::string> targetValueFault(std::string_view text) const
    {
        if (auto fault = numberFault(text))
            return fault;
        // In Duration mode the count must be whole, e.g. "2.5" gives "is not a whole number."; an
        // empty value still passes.
        if (!text.empty() && targetMode() == DURATION_MODE && !isWholeNumber(text))
            return "is not a whole number.";
        return std::nullopt;
    }

    static std::optional<std::string> selectionFault(std::string_view text)
    {
        const std::string_view number = trimmedBlanks(text);
        // Only the exact digits 0 or 1, with surrounding blanks ignored, pass; "01" and "1.0" are
        // refused.
        if (number == "0" || number == "1")
            return std::nullopt;
        return "is not 0 or 1.";
    }

    // A reference into the caller's vector, which must outlive the check.
    const std::vector<std::string_view>& values_;
    std::size_t first_;
};

} // namespace

std::optional<std::string> firstValueFault(const std::vector<std::string_view>& values)
{
    // Channel A is checked in full before B, so a fault in A is reported even when B has an
    // earlier-numbered kind of fault.
    for (std::size_t first : {std::size_t{0}, VALUES_PER_CHANNEL}) {
        if (auto fault = ChannelCheck(values, first).firstFault())
            return fault;
    }
    return std::nullopt;
}
