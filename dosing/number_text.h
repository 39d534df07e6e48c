#pragma once

#include <string_view>

// Whether a text is one number as a whole, blanks (spaces, tabs) around it
// allowed. A decimal number: an optional sign, digits with at most one point
// among them (at least one digit), and an optional exponent ("e", an optional
// sign, digits). "1 5", "6o", "ten", "0x10", "inf" and "." are not numbers,
// although the console reads each of them as some value.
bool isDecimalNumber(std::string_view text);

// A whole number: an optional sign and digits, blanks around allowed; "1.5",
// "1e3" and "1.0" are not whole.
bool isWholeNumber(std::string_view text);
