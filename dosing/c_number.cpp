/*
 * Reads typed numbers like atof and atoi, independent of the process locale. readReal skips blanks
 * and one sign, then parses the rest with from_chars as hex or general. When a value is out of
 * range, overflowed estimates the power of ten (or of two, for hex) to choose infinity or 0.
 * readInteger accumulates digits and saturates at the int range.
 */
#include "c_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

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

std::string_view skipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Sign of the power of the base of a numeral that from_chars found too large or
// too small: positive means it overflowed, otherwise it underflowed.
bool overflowed(std::string_view numeral, bool hex)
{
    const char exponentMark = hex ? 'p' : 'e';
    // magnitude counts integer digits from the first significant one, minus the zeros between the
    // point and the first significant digit. For example, "0.0001e-400" gives -3 from its
    // fraction, plus -400 from its exponent, making -403: an underflow, read as 0.
    long long magnitude = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    std::size_t i = 0;
    for (; i < numeral.size(); ++i) {
        const char c = numeral[i];
        if (c == '.') {
            seenPoint = true;
        } else if (isDigit(c, hex)) {
            if (c != '0')
                seenSignificant = true;
            if (!seenPoint && seenSignificant)
                ++magnitude;
            else if (seenPoint && !seenSignificant)
                --magnitude;
        } else {
            break;
        }
    }
    if (hex)
        magnitude *= 4;
    // OR with 0x20 lowers an ASCII letter, so "E" and "P" match too.
    if (i < numeral.size() && (numeral[i] | 0x20) == exponentMark) {
        ++i;
        bool negative = false;
        if (i < numeral.size() && (numeral[i] == '+' || numeral[i] == '-'))
            negative = numeral[i++] == '-';
        long long exponent = 0;
        for (; i < numeral.size() && isDigit(numeral[i], false); ++i)
            exponent = std::min(exponent * 10 + (numeral[i] - '0'), 1'000'000'000LL);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

double readUnsignedReal(std::string_view text)
{
    // Hex only when "0x" is followed by a hex digit, or by a point and a hex digit; "0x" alone
    // parses as the decimal "0".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x'
        && (isDigit(text[2], true) || (text[2] == '.' && text.size() > 3 && isDigit(text[3], true)));
    if (hex)
        text.remove_prefix(2);
    const auto format = hex ? std::chars_format::hex : std::chars_format::general;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (error == std::errc::result_out_of_range) {
        const std::string_view numeral(text.data(), static_cast<std::size_t>(end - text.data()));
        return overflowed(numeral, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // Any other error, such as no digits at all, reads as 0.
    return error == std::errc() ? value : 0.0;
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
    // from_chars takes no sign of its own here, so "+-1" and "--1" read as 0.
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return 0.0;
    const double value = readUnsignedReal(text);
    return negative ? -value : value;
}

int readInteger(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a magnitude and held at the int range, so a long run of
    // digits saturates instead of overflowing.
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
