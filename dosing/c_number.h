#pragma once

#include <string_view>

// Numbers typed into the console are read the way the C library's atof and
// atoi read them in the "C" locale: leading blanks skipped, the longest valid
// prefix converted, 0 when there is none. The process locale never matters, so
// "1.5" reads as 1.5 under a locale with a decimal comma too.
double readReal(std::string_view text);
int readInteger(std::string_view text);
