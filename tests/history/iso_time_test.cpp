/*
 * Checks that parseIsoUtcTime turns UTC text of the form yyyy-mm-ddThh:mm:ss.sssZ into
 * milliseconds since the epoch, or refuses it, and that isoUtcTime writes text the parser reads
 * back to the same count.
 */
#include "iso_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct TimeCase {
    const char* name;
    std::string text;
    std::optional<std::int64_t> ms;  // none: refused

    // Prints only the case name, so a failing case names itself instead of dumping its fields.
    friend void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }
};

class IsoTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(IsoTimeTest, ReadsOrRefuses)
{
    EXPECT_EQ(parseIsoUtcTime(GetParam().text), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Times, IsoTimeTest, testing::Values(
    TimeCase{"Epoch", "1970-01-01T00:00:00.000Z", 0},
    TimeCase{"LeapDay", "2024-02-29T23:59:59.999Z", 1'709'251'199'999},
    TimeCase{"NoLeapDay", "2026-02-29T00:00:00.000Z", std::nullopt},
    TimeCase{"HourAfterTheDay", "2026-12-13T24:00:00.000Z", std::nullopt},
    TimeCase{"SignedYear", "+026-12-13T07:20:40.123Z", std::nullopt},
    TimeCase{"LetterInTheMilliseconds", "2026-12-13T07:20:40.1a3Z", std::nullopt},
    TimeCase{"LocalTime", "2026-12-13T07:20:40.123", std::nullopt},
    // The system clock counts nanoseconds: it holds 1678 to 2262.
    TimeCase{"BeforeTheSystemClock", "0001-01-01T00:00:00.000Z", std::nullopt},
    TimeCase{"AfterTheSystemClock", "2263-01-01T00:00:00.000Z", std::nullopt}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(IsoTimeTextTest, ReadsBackWhatItWrites)
{
    // 1'765'612'840'123 ms is 2025-12-13 08:00:40.123 UTC; the second check feeds the written text
    // back through the parser and must land on the same count.
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'765'612'840'123));
    EXPECT_EQ(isoUtcTime(time), "2025-12-13T08:00:40.123Z");
    EXPECT_EQ(parseIsoUtcTime(isoUtcTime(time)), 1'765'612'840'123);
}

} // namespace
