#pragma once

#include <optional>
#include <string>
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

// The text that typing these characters enters into one of the console's edits
// (all of them hold numbers): digits, full stops and blanks as they are, a comma
// as the decimal point. Nothing when a character has no permitted key of its
// own (a letter, a sign): such text is refused whole rather than entered in part.
std::optional<std::string> typedNumberText(std::string_view text);
