/*
 * Prints channel settings as one braced, bar-separated record, and a program as its two channels'
 * records, so failed assertions show readable values.
 */
#pragma once

#include <ostream>

#include "program_file.h"

// Readable failure output for records and programs.
inline void PrintTo(const PumpChannelSettings& s, std::ostream* os)
{
    *os << "{" << s.syringeVolume << "|" << s.syringeDiameter << "|" << s.flowRate << "|"
        << s.flowUnit << "|" << s.targetMode << "|" << s.targetValue << "|" << s.targetUnit
        << "|" << s.timeRemaining << "|" << s.selected << "}";
}

inline void PrintTo(const ProgramFile& p, std::ostream* os)
{
    // The two records follow with no separator between them; each brace pair is one channel.
    PrintTo(p.channels[0], os);
    PrintTo(p.channels[1], os);
}
