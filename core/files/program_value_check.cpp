/*
 * Checks program-file values against the rules of their fields and builds the one-line refusal for
 * the first value that fails. fieldValueFault picks a rule by the field's kind: a list value must
 * select an item, an edit value must be empty or one decimal number (whole for a Duration target
 * value), and the selection must be 0 or 1. firstValueFault walks the two channels' halves of the
 * values and takes each half's target mode first, so that half's target value and unit are judged
 * against it.
 */
#include "program_value_check.h"

#include "list_choice.h"
#include "number_text.h"
#include "units.h"

namespace {

template <typename Items>
std::string joined(const Items& items)
{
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
    // Both ends are found before slicing: " 1\t" gives "1", and an all-blank text gives an empty
    // view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::string> numberFault(const ChannelField& field, std::string_view text, std::string_view targetMode)
{
    if (text.empty())
        return std::nullopt;
    if (!isDecimalNumber(text))
        return "is not a number.";
    // Only the target value in Duration mode is a count, so only it must be whole; in any other
    // mode, or with no valid mode, a fraction passes.
    const bool count = field.text == &PumpChannelSettings::targetValue && targetMode == DURATION_MODE;
    if (count && !isWholeNumber(text))
        return "is not a whole number.";
    return std::nullopt;
}

} // namespace

std::optional<std::string> fieldValueFault(const ChannelField& field, std::string_view text,
                                           std::string_view targetMode, bool emptySyringeSize)
{
    switch (field.kind) {
    case FieldKind::List: {
        const auto items = fieldItems(field, targetMode);
        // An empty text is refused outright unless it is the syringe size and emptySyringeSize
        // holds; otherwise the text passes only if listChoice selects an item with it.
        const bool emptyAllowed = emptySyringeSize && field.text == &PumpChannelSettings::syringeVolume;
        if ((text.empty() && !emptyAllowed) || !listChoice(items, text))
            return "is not one of " + joined(items) + ".";
        return std::nullopt;
    }
    case FieldKind::Edit: return numberFault(field, text, targetMode);
    case FieldKind::Check: {
        const std::string_view number = trimmedBlanks(text);
        if (number == "0" || number == "1")
            return std::nullopt;
        return "is not 0 or 1.";
    }
    }
    return std::nullopt;
}

std::string_view chosenTargetMode(std::string_view text)
{
    const auto index = listChoice(TARGET_MODES, text);
    return index ? TARGET_MODES[*index] : std::string_view();
}

// A channel's values are checked in file order; its target mode is checked
// before the target value and unit that depend on it.
std::optional<std::string> firstValueFault(const std::vector<std::string_view>& values)
{
    // first is 0 for channel A and CHANNEL_FIELDS.size() for channel B, so first + i + 1 numbers
    // the values across the whole file; values must hold both halves.
    for (std::size_t first : {std::size_t{0}, CHANNEL_FIELDS.size()}) {
        const std::string_view mode = chosenTargetMode(values[first + TARGET_MODE_FIELD]);
        for (std::size_t i = 0; i < CHANNEL_FIELDS.size(); ++i) {
            const ChannelField& field = CHANNEL_FIELDS[i];
            const std::string_view text = values[first + i];
            if (auto fault = fieldValueFault(field, text, mode))
                return "Value " + std::to_string(first + i + 1) + ", the " + std::string(field.name) + " of "
                    + channelTitle(first == 0 ? Channel::A : Channel::B) + ": \"" + std::string(text) + "\" " + *fault;
        }
    }
    return std::nullopt;
}
