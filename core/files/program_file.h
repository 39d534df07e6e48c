#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pump_channel_settings.h"

// The stored program: both channels' settings, channel A first. Every field but
// `timeRemaining` is stored; a program read from a file leaves it empty.
struct ProgramFile {
    std::array<PumpChannelSettings, 2> channels;

    bool operator==(const ProgramFile&) const = default;
};

// Sixteen lines, one value each, every line ending in "\n": the seven text fields
// of channel A, its `selected` as "1" or "0", then the same for channel B. A line
// break inside a value (pasted into an edit) is written as a blank, so that
// every value keeps its own line.
std::string writeProgramFile(const ProgramFile& program);

// What a file written from these records holds, field for field: no
// `timeRemaining`, `selected` as 1 or 0, a line break inside a value as a blank.
ProgramFile programOf(const std::array<PumpChannelSettings, 2>& records);

// What a file's bytes hold: the program, or why it cannot be loaded.
struct ProgramFileRead {
    std::optional<ProgramFile> program;
    // The fault, one line: "The file holds 9 values, not 16." or the first value
    // its field cannot hold (see program_value_check.h). Empty when read.
    std::string fault;
};

// A file of exactly sixteen lines (LF or CR LF, the last line end optional) is
// taken one value per line, so empty values and values with blanks come back in
// place. Any other file is taken as white-space separated values. The program
// is read only when there are exactly sixteen values and each is valid for its
// field; values are kept as written (a list value is not replaced by the item
// it selects), and the selection as 0 or 1.
ProgramFileRead readProgramFile(std::string_view bytes);

// Copies a stored channel into a record, leaving the record's `timeRemaining`.
void applyStoredChannel(PumpChannelSettings& record, const PumpChannelSettings& stored);
