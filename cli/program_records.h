#pragma once

#include <array>

#include "pump_channel_settings.h"

struct ProgramFile;

// Both channel records as LOAD leaves them in a console that has just started:
// the start-up values, then each stored channel. A value of one of the
// console's lists becomes the first item that begins with it (in any case); an
// empty value or one that no item begins with leaves what the list showed. The
// target mode is applied first and, when it changes, the unit list is the new
// mode's with its forced unit, so a target-volume program keeps its volume unit.
// `selected` reads 1 for 1 and 2, else 0, as the check box shows it.
std::array<PumpChannelSettings, 2> recordsFromProgram(const ProgramFile& program);
