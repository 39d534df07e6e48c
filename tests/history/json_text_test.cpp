/*
 * Tests JsonFields, which parses one line as a single JSON object and then answers text, number
 * and flag lookups by a dotted path from the top. The line cases check which strings are refused
 * and how the rest decode; the path test checks the lookups, including that a failed parse leaves
 * nothing behind.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A line and what its member "s" reads as; none: the line is not one valid
// JSON object. The strings sit at every offset from a word boundary, so the
// scan that looks at eight bytes at a time meets each stop in every lane.
struct LineCase {
    const char* name;
    std::string line;
    std::optional<std::string> s;

    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class JsonLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(JsonLineTest, ReadsOrRefuses)
{
    // Pads 0 to 8 cover each of the eight offsets, plus one full word more. Leading spaces are
    // JSON whitespace, so they never change the expected result.
    for (std::size_t pad = 0; pad < 9; ++pad) {
        const std::string line = std::string(pad, ' ') + GetParam().line;
        JsonFields fields;
        const bool parsed = fields.parse(line);
        EXPECT_EQ(parsed, GetParam().s.has_value()) << "padded by " << pad;
        // The member is only read when the parse succeeded and a value is expected.
        if (parsed && GetParam().s) {
            EXPECT_EQ(fields.text("s"), GetParam().s) << "padded by " << pad;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, JsonLineTest, testing::Values(
    LineCase{"Plain", R"({"s":"abcdefghijklmnopqrstuvwxyz"})", "abcdefghijklmnopqrstuvwxyz"},
    LineCase{"Empty", R"({"s":""})", ""},
    LineCase{"EscapedQuoteLate", R"({"s":"0123456789\"x"})", "0123456789\"x"},
    LineCase{"EscapesOfEveryKind", R"({"s":"a\\b\/c\nd\te\u00e9\ud83d\ude00"})", "a\\b/c\nd\te\xc3\xa9\xf0\x9f\x98\x80"},
    LineCase{"Utf8Text", "{\"s\":\"12345678\xc2\xb5l and \xe2\x80\x94\"}", "12345678\xc2\xb5l and \xe2\x80\x94"},
    LineCase{"TabInsideString", "{\"s\":\"1234567\t8\"}", std::nullopt},
    LineCase{"NewlineInsideString", "{\"s\":\"123456789012\n\"}", std::nullopt},
    LineCase{"DeleteIsAllowed", "{\"s\":\"12345\x7f\"}", "12345\x7f"},
    LineCase{"InvalidUtf8", "{\"s\":\"1234567\xff\"}", std::nullopt},
    LineCase{"OverlongUtf8", "{\"s\":\"\xc0\xaf\"}", std::nullopt},
    LineCase{"LoneSurrogate", R"({"s":"\ud83d"})", std::nullopt},
    LineCase{"UnknownEscape", R"({"s":"12345678\q"})", std::nullopt},
    LineCase{"UnendedString", R"({"s":"1234567890123)", std::nullopt},
    LineCase{"StringEndsAtTheLineEnd", R"({"s":"12345678")", std::nullopt},
    LineCase{"TextAfterTheObject", R"({"s":"x"} {})", std::nullopt},
    LineCase{"NestedMembers", R"({"a":{"b":[1,true,null]},"s":"x"})", "x"},
    LineCase{"EscapedKey", R"({"\u0073":"12345678"})", "12345678"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(JsonFieldsTest, FindsMembersByPathInAnyOrder)
{
    JsonFields fields;
    // Array elements are named by index, so list.1 is the second element "two". find gives a
    // pointer only to a scalar: an object or a missing path gives nullptr, and text() of a number
    // gives nullopt.
    ASSERT_TRUE(fields.parse(R"({"values":{"A":{"flowRate":"10","selected":1}},"list":[1,"two"],"ok":true,"prev":"p"})"));
    EXPECT_EQ(fields.text("prev"), "p");
    EXPECT_EQ(fields.number("values.A.selected"), 1);
    EXPECT_EQ(fields.text("values.A.flowRate"), "10");
    EXPECT_EQ(fields.flag("ok"), true);
    EXPECT_EQ(fields.text("values.A.selected"), std::nullopt) << "a number is not a text";
    EXPECT_EQ(fields.find("values.B.flowRate"), nullptr);
    EXPECT_EQ(fields.text("list.1"), "two");
    EXPECT_EQ(fields.find("values.A"), nullptr) << "an object is no scalar";
    EXPECT_EQ(fields.find("A.flowRate"), nullptr) << "a path names its members from the top";
    // The same JsonFields is reused after a refused line, and no member of the previous line may
    // still be found.
    ASSERT_FALSE(fields.parse("{"));
    EXPECT_EQ(fields.find("prev"), nullptr) << "nothing is left of the line before";
}

} // namespace
