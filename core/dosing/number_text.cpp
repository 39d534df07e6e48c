/*
 * Recognises numeric text by consuming it from the front. trimmed strips blanks, and takeSign and
 * takeDigits advance the view in place, so a text is a number only when nothing is left over.
 * typedNumberText instead filters typed characters.
 */
#include "number_text.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes the digits at the front of the text; how many there were.
std::size_t takeDigits(std::string_view& text)
{
    std::size_t count = 0;
    while (count < text.size() && isDigit(text[count]))
        ++count;
    text.remove_prefix(count);
    return count;
}

void takeSign(std::string_view& text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
}

} // namespace

bool isDecimalNumber(std::string_view text)
{
    text = trimmed(text);
    takeSign(text);
    std::size_t digits = takeDigits(text);
    // Digits before and after the point are counted together, so "5." and ".5" pass but "." alone
    // does not.
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        digits += takeDigits(text);
    }
    if (digits == 0)
        return false;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        takeSign(text);
        // An exponent marker needs digits after its optional sign, so "1e" and "1e+" fail.
        if (takeDigits(text) == 0)
            return false;
    }
    return text.empty();
}

bool isWholeNumber(std::string_view text)
{
    text = trimmed(text);
    takeSign(text);
    return takeDigits(text) > 0 && text.empty();
}

std::optional<std::string> typedNumberText(std::string_view text)
{
    std::string typed;
    typed.reserve(text.size());
    for (const char c : text) {
        // Signs are not permitted keys here, so "-1" is refused even though isDecimalNumber
        // accepts it.
        if (c == ',')
            typed += '.';
        else if ((c >= '0' && c <= '9') || c == '.' || c == ' ')
            typed += c;
        else
            return std::nullopt;
    }
    return typed;
}
