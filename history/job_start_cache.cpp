/*
 * Builds a start line's cache key: the line with its three varying values cut out, so that lines
 * differing only in them share one key.
 */
#include "job_start_cache.h"

#include <algorithm>

bool JobStartCache::setKey(std::string_view line, std::array<std::string_view, 3> varying)
{
    const auto within = [&](std::string_view value) {
        // std::less_equal gives an order for any two pointers, which the built-in <= leaves
        // unspecified for unrelated ones.
        const std::less_equal<const char*> notAfter;
        return notAfter(line.data(), value.data()) && notAfter(value.data() + value.size(), line.data() + line.size());
    };
    if (!std::all_of(varying.begin(), varying.end(), within))
        return false;
    // Cuts then run left to right.
    std::sort(varying.begin(), varying.end(), [](std::string_view a, std::string_view b) {
        return std::less<const char*>()(a.data(), b.data());
    });
    key_.clear();
    std::size_t at = 0;
    for (const std::string_view value : varying) {
        const auto from = std::size_t(value.data() - line.data());
        if (from < at)
            return false;  // two views of one value
        key_.append(line, at, from - at);
        at = from + value.size();
    }
    key_.append(line, at);
    return true;
}
