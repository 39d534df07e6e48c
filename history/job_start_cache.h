#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "history_record.h"

// Jobs that start alike share one start. A lab runs the same few programs
// again and again: a long history then keeps each start once, and checks and
// reads it once. Two start lines as the programs write them,
// {"job":"…","type":"start","time":"…",…,"prev":"…"}, that differ only in
// those three values make the same start.
class JobStartCache {
public:
    // The values of a start line that do not make its start, as views into it.
    struct Varying {
        std::string_view job;
        std::string_view time;
        std::string_view prev;
    };
    // A start line like one read before: what a full reading would find.
    struct Known {
        Varying varying;
        std::shared_ptr<const JobStart> start;
    };

    // The line is a valid start line like one that start() was given before.
    std::optional<Known> known(std::string_view line);

    // The start of a start line that was read in full: the one a line like it
    // made before, or else the one read() makes, kept for the lines to come.
    template <typename Read>
    std::shared_ptr<const JobStart> start(std::string_view line, Read read)
    {
        const auto varying = varyingOf(line);
        if (!varying)
            return std::make_shared<const JobStart>(read());
        setKey(line, *varying);
        if (const auto found = starts_.find(key_); found != starts_.end())
            return found->second;
        auto start = std::make_shared<const JobStart>(read());
        if (starts_.size() < MAX_STARTS)
            starts_.emplace(key_, start);
        return start;
    }

private:
    // A few megabytes at most, for a history whose jobs all start unlike.
    static constexpr std::size_t MAX_STARTS = 4096;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    // Where the varying values are, when the line is written as the programs
    // write a start line and they are plain text (no escape, no control or
    // non-ASCII character).
    static std::optional<Varying> varyingOf(std::string_view line);
    // The line without its varying values.
    void setKey(std::string_view line, const Varying& varying);

    std::string key_;  // kept from line to line with its capacity
    std::unordered_map<std::string, std::shared_ptr<const JobStart>, KeyHash, std::equal_to<>> starts_;
};
