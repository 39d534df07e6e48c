/*
 * Converts between system-clock times and one fixed 24-character UTC text form. It writes the text
 * from calendar fields and reads back only that exact layout.
 */
#include "iso_time.h"

#include <cstdio>

namespace {

using namespace std::chrono;

// The decimal digits at [from, from + length); false when one is not a digit.
bool readNumber(std::string_view text, std::size_t from, std::size_t length, int& value)
{
    value = 0;
    for (std::size_t i = from; i < from + length; ++i) {
        // Subtracting as unsigned char makes a character below '0' wrap to a large value, so one
        // comparison rejects both sides; e.g. '/' gives 255.
        const auto digit = static_cast<unsigned char>(text[i] - '0');
        if (digit > 9)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

std::string isoUtcTime(system_clock::time_point time)
{
    // floor rounds times before 1970 toward the past, so the time of day stays non-negative: one
    // millisecond before the epoch writes 1969-12-31T23:59:59.999Z.
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date(day);
    const hh_mm_ss clock(millis - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()), int(clock.subseconds().count()));
    return text;
}

std::optional<std::int64_t> parseIsoUtcTime(std::string_view text)
{
    // 2026-12-13T07:20:40.123Z
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!readNumber(text, 0, 4, y) || !readNumber(text, 5, 2, mo) || !readNumber(text, 8, 2, d)
        || !readNumber(text, 11, 2, h) || !readNumber(text, 14, 2, mi) || !readNumber(text, 17, 2, s)
        || !readNumber(text, 20, 3, ms))
        return std::nullopt;
    const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
    // A day the month lacks, such as February 30, fails ok(); a second written as 60 is rejected.
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const auto time = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
    // Only a time the system clock can hold (its nanoseconds span 1678 to 2262).
    constexpr auto LIMIT = duration_cast<milliseconds>(system_clock::duration::max()).count();
    const std::int64_t count = time.time_since_epoch().count();
    if (count >= LIMIT || count <= -LIMIT)
        return std::nullopt;
    return count;
}
