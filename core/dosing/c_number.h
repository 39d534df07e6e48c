#pragma once

#include <string_view>

// Numbers typed into the console are read the way the C library's atof and
// atoi read them in the "C" locale: leading white space skipped, the longest
// valid prefix converted (decimal or hexadecimal, "inf", "infinity", "nan"),
// 0 when there is none. The process locale never matters, so "1.5" reads as
// 1.5 under a locale with a decimal comma too.
double readReal(std::string_view text);
// As strtol in base 10, held to the int range (where atoi itself is undefined).
int readInteger(std::string_view text);
