#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "history_record.h"

// Jobs that start alike share one start. A lab runs the same few programs
// again and again: a long history then keeps each start once, and reads it
// once. Two start lines that differ only in the values of their job, time and
// prev make the same start.
class JobStartCache {
public:
    // The start a line like this one made before, or else the one read()
    // makes, kept for the lines to come. `varying` are the values of the line
    // that do not make its start, as views into it.
    template <typename Read>
    std::shared_ptr<const JobStart> startOf(std::string_view line, const std::array<std::string_view, 3>& varying,
                                            Read read)
    {
        if (!setKey(line, varying))
            return std::make_shared<const JobStart>(read());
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

    // The line without the varying values; false when one of them is not
    // part of the line as written (it was unescaped elsewhere).
    bool setKey(std::string_view line, std::array<std::string_view, 3> varying);

    std::string key_;  // kept from line to line with its capacity
    std::unordered_map<std::string, std::shared_ptr<const JobStart>, KeyHash, std::equal_to<>> starts_;
};
