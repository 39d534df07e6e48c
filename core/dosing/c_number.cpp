#include "c_number.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool startsWithNoCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((text[i] | 0x20) != word[i])
            return false;
    }
    return true;
}

std::string_view skipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Length of the digits at the start of the text with at most one point among
// them, or 0 when they hold no digit at all ("." alone is no number).
std::size_t mantissaLength(std::string_view text, bool hex)
{
    std::size_t i = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i], hex))
            seenDigit = true;
        else if (text[i] == '.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    return seenDigit ? i : 0;
}

// Length of a complete exponent at the start of the text ("e-12", "P+3"), or 0
// when it is not one: a mark, an optional sign and at least one decimal digit.
std::size_t exponentLength(std::string_view text, char mark)
{
    if (text.empty() || (text[0] | 0x20) != mark)
        return 0;
    std::size_t i = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && isDigit(text[i], false))
        ++i;
    return i > digitsFrom ? i : 0;
}

// Whether a numeral that from_chars found out of range overflowed (rather than
// underflowed): the power of its leading digit plus its exponent is positive.
bool overflowed(std::string_view numeral, bool hex)
{
    long long magnitude = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    std::size_t i = 0;
    for (; i < numeral.size() && (numeral[i] == '.' || isDigit(numeral[i], hex)); ++i) {
        if (numeral[i] == '.') {
            seenPoint = true;
            continue;
        }
        seenSignificant = seenSignificant || numeral[i] != '0';
        if (!seenPoint && seenSignificant)
            ++magnitude;
        else if (seenPoint && !seenSignificant)
            --magnitude;
    }
    if (hex)
        magnitude *= 4;
    if (i < numeral.size()) {
        ++i; // the exponent mark
        const bool negative = numeral[i] == '-';
        if (numeral[i] == '+' || numeral[i] == '-')
            ++i;
        long long exponent = 0;
        for (; i < numeral.size(); ++i)
            exponent = std::min(exponent * 10 + (numeral[i] - '0'), 1'000'000'000LL);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

// A complete numeral without sign and without "0x": from_chars rounds it
// correctly; a result beyond the double range is infinity or 0, as strtod gives.
double convert(std::string_view numeral, bool hex)
{
    double value = 0;
    const auto format = hex ? std::chars_format::hex : std::chars_format::general;
    const auto result = std::from_chars(numeral.data(), numeral.data() + numeral.size(), value, format);
    if (result.ec == std::errc::result_out_of_range)
        return overflowed(numeral, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return result.ec == std::errc() ? value : 0.0;
}

// The value of the number at the start of the text, or none when there is no
// number there. The extent is found here, by strtod's grammar, so that
// from_chars sees exactly the numeral and nothing it might read further.
std::optional<double> readUnsignedReal(std::string_view text)
{
    if (startsWithNoCase(text, "inf")) // "infinity" has the same value
        return std::numeric_limits<double>::infinity();
    if (startsWithNoCase(text, "nan")) // so has "nan(chars)"
        return std::numeric_limits<double>::quiet_NaN();
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x';
    const std::string_view digits = hex ? text.substr(2) : text;
    const std::size_t mantissa = mantissaLength(digits, hex);
    if (mantissa == 0)
        return hex ? std::optional(0.0) : std::nullopt; // "0x" alone is the 0 before the x
    const std::size_t length = mantissa + exponentLength(digits.substr(mantissa), hex ? 'p' : 'e');
    return convert(digits.substr(0, length), hex);
}

} // namespace

double readReal(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Text without a number reads as a plain 0, also after a minus sign.
    const auto value = readUnsignedReal(text);
    if (!value)
        return 0.0;
    return negative ? -*value : *value;
}

int readInteger(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a magnitude and held at the int range, as strtol holds its
    // result at the long range, so a long run of digits saturates instead of
    // overflowing.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (!isDigit(c, false))
            break;
        magnitude = std::min(magnitude * 10 + (c - '0'), limit);
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
