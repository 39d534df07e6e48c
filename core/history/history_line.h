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
// A reading is filled anew for each line; its buffers are kept from line to
// line.
struct LineReading {
    std::string hash;                // of the line's bytes, 64 lowercase hex digits
    bool json = false;               // one valid JSON object
    bool looksTorn = false;          // not JSON, and begins as a record begins: a write cut short
    bool hasPrev = false;            // a "prev" member that is a string
    std::string prev;                // its text
    std::string job;                 // the id its "job" member names; empty when none does
    std::vector<std::string> moreJobs;  // those of further "job" members (a line that is no record)
    bool isRecord = false;
    HistoryRecord record;            // the record, when it is one
    std::string fault;               // why a JSON line is no record
};

// A write cut short leaves the start of a record: a prefix of `{"job":"` or
// more than it.
bool looksTorn(std::string_view line);

// Reads one line (without its line end). simdjson reads up to
// SIMDJSON_PADDING bytes past the line's end: they must be there to read.
void readLine(std::string_view line, simdjson::dom::parser& parser, LineReading& reading);
