#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispensed_dose.h"
#include "history_reader.h"

// A plain reading of a history, written apart from the reader and on another
// JSON library (nlohmann-json), to hold the reader's verdict and jobs against.
struct ReferenceJob {
    std::string id;
    bool hasStart = false;
    std::int64_t startMs = 0;
    std::optional<std::string> outcome;
    std::int64_t lastMs = 0;
    std::array<std::optional<DispensedDose>, 2> dispensed;
    bool damaged = false;
    std::size_t events = 0;
};

struct ReferenceReading {
    std::int64_t lines = 0;
    std::vector<std::pair<std::int64_t, BadLine::Fault>> bad;
    std::vector<ReferenceJob> jobs;  // in the order of their first line
};

ReferenceReading referenceReading(std::string_view bytes);
