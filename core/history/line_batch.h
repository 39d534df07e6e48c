#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <simdjson.h>

#include "history_line.h"

// Whole lines of a history, read (hashed, parsed, checked) together, on
// another thread while the reader follows the lines before them. A reader
// reuses its batches, buffers and parser included.
struct LineBatch {
    std::string bytes;  // whole lines, each with its line end, then simdjson's padding
    simdjson::dom::parser parser;
    std::vector<LineReading> readings;  // the first `lines` of them are this batch's
    std::size_t lines = 0;
    bool isRead = true;  // false while queued or being read (see LineBatchReaders)

    // Takes the whole lines at the start of `from` (up to its last line end),
    // leaving `from` with the rest. Their number of bytes.
    std::size_t take(std::string& from);
    // Fills the readings: each line's own, none of the chain.
    void read();
};
