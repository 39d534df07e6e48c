#pragma once

#include <QString>

// "416.833 ul", "0.416833 ml", "at least 333.6 ul": the history's volume words.
QString volumeText(double microlitres, bool millilitres, bool lowerBound = false);

// "ul" or "ml".
QString volumeUnitText(bool millilitres);

// A number with six significant digits, never an exponent, no trailing zeros.
QString numberText(double value);
