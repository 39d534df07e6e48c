/*
 * Tests varyingValuesOf, which picks a history line's job, time and prev values by the line's
 * fixed layout instead of parsing it as JSON. It succeeds only when the members come in the
 * written order with prev last, type is a string, and the three values hold no escape and no
 * non-ASCII byte. Otherwise it returns nothing.
 */
#include "line_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

// A line and its job, time and prev as found without reading it member by
// member; none: the line is not written as the programs write it, or one of
// them is not plain text.
struct ShapeCase {
    const char* name;
    std::string line;
    // Expected job, time and prev, in that order; nullopt when the layout is not found.
    std::optional<std::array<std::string, 3>> varying;

    friend void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }
};

class VaryingValuesTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(VaryingValuesTest, FoundOrNot)
{
    const auto varying = varyingValuesOf(GetParam().line);
    ASSERT_EQ(varying.has_value(), GetParam().varying.has_value());
    if (varying) {
        EXPECT_EQ(varying->job, (*GetParam().varying)[0]);
        EXPECT_EQ(varying->time, (*GetParam().varying)[1]);
        EXPECT_EQ(varying->prev, (*GetParam().varying)[2]);
    }
}

// Empty strings still count as found values. Moving type first, putting prev before channel,
// dropping the member between time and prev, or making type a number each breaks the layout.
INSTANTIATE_TEST_SUITE_P(Lines, VaryingValuesTest, testing::Values(
    ShapeCase{"AsWritten", R"({"job":"a1","type":"status","time":"T","channel":"A","prev":"P"})",
              std::array<std::string, 3>{"a1", "T", "P"}},
    ShapeCase{"EmptyValues", R"({"job":"","type":"status","time":"","channel":"A","prev":""})",
              std::array<std::string, 3>{"", "", ""}},
    ShapeCase{"EscapedJob", R"({"job":"a\"1","type":"status","time":"T","channel":"A","prev":"P"})", std::nullopt},
    ShapeCase{"NonAsciiTime", "{\"job\":\"a1\",\"type\":\"status\",\"time\":\"\xc2\xb5\",\"channel\":\"A\",\"prev\":\"P\"}",
              std::nullopt},
    ShapeCase{"EscapedPrev", R"({"job":"a1","type":"status","time":"T","channel":"A","prev":"P\u0041"})", std::nullopt},
    ShapeCase{"NothingBetweenTimeAndPrev", R"({"job":"a1","type":"status","time":"T","prev":"P"})", std::nullopt},
    ShapeCase{"OtherOrder", R"({"type":"status","job":"a1","time":"T","channel":"A","prev":"P"})", std::nullopt},
    ShapeCase{"PrevNotLast", R"({"job":"a1","type":"status","time":"T","prev":"P","channel":"A"})", std::nullopt},
    ShapeCase{"TypeNotAString", R"({"job":"a1","type":1,"time":"T","channel":"A","prev":"P"})", std::nullopt}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

} // namespace
