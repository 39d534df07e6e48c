#pragma once

#include <QString>

// "416.833 µl", "0.416833 ml", "at least 333.6 µl": six significant digits,
// never an exponent, no trailing zeros.
QString volumeText(double microlitres, bool millilitres, bool lowerBound = false);

// "µl" or "ml".
QString volumeUnitText(bool millilitres);

// A number with six significant digits, never an exponent, no trailing zeros.
QString plainNumber(double value);
