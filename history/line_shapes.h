#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The values of a line, as the programs write it,
// {"job":"…","type":"…","time":"…",…,"prev":"…"}, that differ from one job
// or moment to the next: views into the line.
struct VaryingValues {
    std::string_view job;
    std::string_view time;
    std::string_view prev;
};

// Where they lie, when the line is written so and they are plain text (no
// escape, no control or non-ASCII character); none otherwise.
std::optional<VaryingValues> varyingValuesOf(std::string_view line);

// What lines read before said, by their shape: the line without its varying
// values. A history repeats a few shapes again and again: the start of the
// same program, "Moving Forward", the messages. A line of a shape seen before
// holds the same members with the same values but for the varying ones, so
// what it says need not be read from it member by member.
template <typename Said>
class LineShapes {
public:
    struct Known {
        VaryingValues varying;
        const Said& said;
    };

    // What a line of the same shape said, with this line's varying values.
    std::optional<Known> known(std::string_view line)
    {
        const auto varying = varyingValuesOf(line);
        if (!varying)
            return std::nullopt;
        setKey(line, *varying);
        const auto found = shapes_.find(key_);
        return found == shapes_.end() ? std::nullopt : std::optional<Known>(Known{*varying, found->second});
    }

    // Keeps what a line read in full said, for lines of its shape to come.
    void remember(std::string_view line, Said said)
    {
        const auto varying = varyingValuesOf(line);
        if (!varying || shapes_.size() >= MAX_SHAPES)
            return;
        setKey(line, *varying);
        shapes_.try_emplace(key_, std::move(said));
    }

private:
    // A few megabytes at most, for a history whose lines all differ.
    static constexpr std::size_t MAX_SHAPES = 4096;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    void setKey(std::string_view line, const VaryingValues& varying)
    {
        // The values lie in the line in this order.
        key_.clear();
        const char* at = line.data();
        for (const std::string_view value : {varying.job, varying.time, varying.prev}) {
            key_.append(at, value.data());
            at = value.data() + value.size();
        }
        key_.append(at, line.data() + line.size());
    }

    std::string key_;  // kept from line to line with its capacity
    std::unordered_map<std::string, Said, KeyHash, std::equal_to<>> shapes_;
};
