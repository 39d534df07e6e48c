// Documents from the public JSON parsing test suites (valid, invalid, and
// those a parser may take either way), each as a history line: the reader
// takes a valid JSON object as one (it then fails the chain, having no
// prev) and reports anything else as not JSON.
#include <gtest/gtest.h>

#include "history_reader.h"

namespace {

// One suite document: its name, its exact bytes, and whether the history reader must take it as a
// JSON object.
struct Document {
    const char* name;
    std::string text;
    bool object;  // one valid JSON object as the history takes JSON

    friend void PrintTo(const Document& d, std::ostream* out) { *out << d.name; }
};

class JsonDocument : public testing::TestWithParam<Document> {};

TEST_P(JsonDocument, IsTakenAsJsonOnlyWhenValid)
{
    HistoryReader reader;
    // The newline makes the text exactly one line, even for the empty document, whose empty line
    // must still be reported as not JSON rather than skipped.
    reader.feed(GetParam().text + "\n");
    reader.finish();
    // Exactly one bad line is expected either way, so the reader neither splits a document into
    // several lines nor lets one pass unreported.
    ASSERT_EQ(reader.badLines().size(), 1u);
    EXPECT_EQ(reader.badLines()[0].fault, GetParam().object ? BadLine::Fault::ChainBroken : BadLine::Fault::NotJson);
}

// Builds an object whose member holds levels-1 nested arrays, so the depth counting the object is
// levels: nested(3) gives {"a":[[]]}. levels must be at least 1.
std::string nested(int levels)
{
    return R"({"a":)" + std::string(std::size_t(levels - 1), '[') + std::string(std::size_t(levels - 1), ']') + "}";
}

// Valid (y) documents must be taken and invalid (n) ones refused. For the i documents, where the
// standard leaves the choice open, this reader refuses every one: a number beyond a double (1e400)
// or beyond 64-bit integers, a lone or broken surrogate, a byte order mark, and depth 1025 while
// 1024 is taken. A tiny 1E-400 is still accepted, and 18446744073709551615 fits.
INSTANTIATE_TEST_SUITE_P(Suite, JsonDocument, testing::Values(
    // Valid.
    Document{"y_object_empty", "{}", true},
    Document{"y_object_basic", R"({"asd":"sdf"})", true},
    Document{"y_object_duplicated_key", R"({"a":"b","a":"c"})", true},
    Document{"y_object_escaped_null_in_key", R"({"foo\u0000bar": 42})", true},
    Document{"y_object_extreme_numbers", R"({ "min": -1.0e+28, "max": 1.0e+28 })", true},
    Document{"y_object_string_unicode", R"({"title":"\u041f\u043e\u043b\u0442\u043e\u0440\u0430"})", true},
    Document{"y_string_utf8", "{\"a\":\"\xE2\x82\xAC\xF0\x9D\x84\x9E\"}", true},
    Document{"y_string_accepted_surrogate_pair", R"({"a":"\uD801\udc37"})", true},
    Document{"y_string_allowed_escapes", R"({"a":"\"\\\/\b\f\n\r\t"})", true},
    Document{"y_number_negative_zero", R"({"a":-0})", true},
    Document{"y_number_real_capital_e_neg_exp", R"({"a":1E-2})", true},
    Document{"y_number_very_small_is_zero", R"({"a":1E-400})", true},
    Document{"y_number_largest_unsigned", R"({"a":18446744073709551615})", true},
    Document{"y_structure_whitespace_array", "{ \"a\" :\t[ ]\r}", true},
    Document{"y_structure_1024_levels", nested(1024), true},
    // Valid JSON, but no object.
    Document{"y_structure_lonely_string", R"("asd")", false},
    Document{"y_array_empty", "[]", false},
    Document{"y_structure_lonely_null", "null", false},
    // Invalid.
    Document{"n_object_trailing_comma", R"({"id":0,})", false},
    Document{"n_object_missing_value", R"({"a":})", false},
    Document{"n_object_single_quote", "{'a':0}", false},
    Document{"n_object_unquoted_key", R"({a: "b"})", false},
    Document{"n_object_non_string_key", "{1:1}", false},
    Document{"n_object_trailing_comment", R"({"a":"b"}/**/)", false},
    Document{"n_object_garbage_at_end", R"({"a":"a" 123})", false},
    Document{"n_structure_object_followed_by_closing_object", "{}}", false},
    Document{"n_structure_unclosed_object", R"({"asd":"asd")", false},
    Document{"n_structure_two_objects", "{}{}", false},
    Document{"n_structure_null_byte_after_object", std::string("{}\0", 3), false},
    Document{"n_string_unescaped_tab", "{\"a\":\"\t\"}", false},
    Document{"n_string_unescaped_newline_as_cr", "{\"a\":\"\r\"}", false},
    Document{"n_string_invalid_escape", R"({"a":"\a"})", false},
    Document{"n_string_incomplete_unicode_escape", R"({"a":"\u00A"})", false},
    Document{"n_string_invalid_utf8", "{\"a\":\"\xFF\"}", false},
    Document{"n_string_overlong_utf8", "{\"a\":\"\xC0\xAF\"}", false},
    Document{"n_number_leading_zero", R"({"a":012})", false},
    Document{"n_number_plus", R"({"a":+1})", false},
    Document{"n_number_nan", R"({"a":NaN})", false},
    Document{"n_number_infinity", R"({"a":Infinity})", false},
    Document{"n_number_hex", R"({"a":0x1})", false},
    Document{"n_number_starting_with_dot", R"({"a":.1})", false},
    Document{"n_number_ending_with_dot", R"({"a":1.})", false},
    Document{"n_literal_capital_true", R"({"a":True})", false},
    Document{"n_structure_empty", "", false},
    Document{"n_structure_whitespace_only", "  ", false},
    // Left to the parser by the standard; refused here.
    Document{"i_number_huge_exp", R"({"a":1e400})", false},
    Document{"i_number_neg_huge_exp", R"({"a":-1e400})", false},
    Document{"i_number_too_big_pos_int", R"({"a":100000000000000000000})", false},
    Document{"i_number_too_big_neg_int", R"({"a":-9223372036854775809})", false},
    Document{"i_string_1st_surrogate_but_2nd_missing", R"({"a":"\uDADA"})", false},
    Document{"i_string_lone_second_surrogate", R"({"a":"\uDFAA"})", false},
    Document{"i_string_1st_valid_surrogate_2nd_invalid", R"({"a":"\uD888\u1234"})", false},
    Document{"i_structure_UTF-8_BOM_empty_object", "\xEF\xBB\xBF{}", false},
    Document{"i_structure_1025_levels", nested(1025), false}),
    [](const testing::TestParamInfo<Document>& info) {
        // Test names may only hold letters, digits and underscores. Every other character becomes
        // '_', so i_structure_UTF-8_BOM_empty_object becomes i_structure_UTF_8_BOM_empty_object.
        // The cast to unsigned char keeps isalnum defined for bytes above 0x7F.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
