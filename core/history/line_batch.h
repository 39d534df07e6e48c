#pragma once

#include <cstddef>
#include <future>
#include <string>
#include <vector>

#include <simdjson.h>

#include "history_line.h"

// Whole lines of a history, read (hashed, parsed, checked) together, on a
// thread of their own while the reader follows the lines before them. A
// reader reuses its batches, buffers and parser included.
struct LineBatch {
    std::string bytes;  // whole lines, each with its line end, then simdjson's padding
    simdjson::dom::parser parser;
    std::vector<LineReading> readings;  // the first `lines` of them are this batch's
    std::size_t lines = 0;
    std::future<void> done;  // last: a batch that goes waits for its thread first

    // Takes the whole lines at the start of `from` (up to its last line end),
    // leaving `from` with the rest, and starts reading them: on a thread of
    // their own, or for a few lines when done is waited for.
    void start(std::string& from);
    // Fills the readings: each line's own, none of the chain.
    void read();
};
