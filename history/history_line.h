#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "history_record.h"

// What one line of a history says, read on its own: its SHA-256, whether it
// is one JSON object, the "prev" it chains to, and the record it holds or
// why it holds none. Lines are read so side by side; the chain and the jobs
// are then followed in order.
struct LineReading {
    std::string hash;                 // of the line's bytes, 64 lowercase hex digits
    bool json = false;                // one valid JSON object
    bool looksTorn = false;           // not JSON, and begins as a record begins: a write cut short
    std::optional<std::string> prev;  // its "prev" member, when that is a string
    std::vector<std::string> jobs;    // the ids its "job" members name, for a line that is no record
    std::optional<HistoryRecord> record;
    std::string fault;  // why a JSON line is no record
};

// A write cut short leaves the start of a record: a prefix of `{"job":"` or
// more than it.
bool looksTorn(std::string_view line);

// Reads one line (without its line end). simdjson reads up to
// SIMDJSON_PADDING bytes past the line's end: they must be there to read.
LineReading readLine(std::string_view line, simdjson::dom::parser& parser);
