#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// UTC, ISO 8601 with milliseconds: "2026-12-13T07:20:40.123Z".
std::string isoUtcTime(std::chrono::system_clock::time_point time);

// Milliseconds since 1970 of a time in exactly that form, within what the
// system clock holds (1678 to 2262); nothing otherwise.
std::optional<std::int64_t> parseIsoUtcTime(std::string_view text);
