/*
 * Checks that readReal and readInteger read text exactly as the C library's strtod and strtol do
 * in the C locale. Each table row is compared with the library, and also with a hand-worked value
 * where the row gives one. Rows are compared bit for bit, so a sign of zero or a rounding step
 * counts. The real-number rows run a second time with both the C and C++ global locales set to a
 * decimal comma, and readReal must still give the C-locale result. A sweep then compares every
 * text of up to four characters, plus many random ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <string>

#include "c_number.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// The C library is the reference: strtod and strtol evaluated in the C locale.
double cLibraryReal(const std::string& text)
{
    // strtod takes its decimal point from LC_NUMERIC, so the C locale is set again on every call.
    // The comma test below switches it away.
    std::setlocale(LC_ALL, "C");
    return std::strtod(text.c_str(), nullptr);
}

int cLibraryInteger(const std::string& text)
{
    std::setlocale(LC_ALL, "C");
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // A result outside int is held to its nearest end. For example, "2147483648" gives INT_MAX and
    // "-2147483649" gives INT_MIN, whether long is 32 or 64 bits wide.
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max()));
}

// The same double, bit for bit (so -0 is not 0); any NaN equals a NaN of the
// same sign, since the C library's payloads carry no value.
::testing::AssertionResult sameDouble(double actual, double expected)
{
    // NaNs are compared by sign only, because bit patterns would also compare payloads. For every
    // other value the raw 64 bits are compared, so 0 and -0, which == treats as equal, fail here.
    const bool same = std::isnan(expected)
        ? std::isnan(actual) && std::signbit(actual) == std::signbit(expected)
        : std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected);
    if (same)
        return ::testing::AssertionSuccess();
    // Hexfloat prints every mantissa bit, so a value one unit in the last place away shows up in
    // the message.
    return ::testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

struct RealCase {
    const char* name;
    std::string text;
    // Rows that leave this empty rely on strtod alone. These are mostly rounding and NaN cases,
    // where a literal in this file would itself have to be rounded by the compiler.
    std::optional<double> value = std::nullopt; // worked by hand, where given
};

// This is a one followed by 800 zeros and then scaled by 10^-800, which is exactly 1. Any reader
// that keeps only a fixed number of digits, or scales in several inexact steps, drifts from it.
const std::string MANY_DIGITS = "1" + std::string(800, '0') + "e-800";

// The rows follow where strtod stops. For example, "1,5" ends at the comma and gives 1, and "- 3"
// gives 0 because no blank may follow the sign. In hex, e is a digit: "0x1e3" is 483, and
// "0x10e+1" reads 0x10e, which is 270, then stops at '+'. An exponent with no digits, like "1e+",
// is dropped and leaves the mantissa.
const RealCase REAL_CASES[] = {
    {.name = "Empty",                       .text = "",                         .value = 0},
    {.name = "Blanks",                      .text = "   ",                      .value = 0},
    {.name = "Letters",                     .text = "abc",                      .value = 0},
    {.name = "Plain",                       .text = "1.5",                      .value = 1.5},
    {.name = "BlanksAndTabFirst",           .text = "  \t1.5",                  .value = 1.5},
    {.name = "EveryWhiteSpaceFirst",        .text = " \t\n\v\f\r7",             .value = 7},
    {.name = "NoBreakSpaceIsNoWhiteSpace",  .text = "\xa0" "7",                 .value = 0},
    {.name = "UnitAfterTheNumber",          .text = "1.5ml",                    .value = 1.5},
    {.name = "CommaEndsTheNumber",          .text = "1,5",                      .value = 1},
    {.name = "SecondPointEndsTheNumber",    .text = "1.2.3",                    .value = 1.2},
    {.name = "Negative",                    .text = "-2.25",                    .value = -2.25},
    {.name = "Plus",                        .text = "+3",                       .value = 3},
    {.name = "PlusMinus",                   .text = "+-3",                      .value = 0},
    {.name = "MinusMinus",                  .text = "--3",                      .value = 0},
    {.name = "BlankAfterTheSign",           .text = "- 3",                      .value = 0},
    {.name = "SignAlone",                   .text = "-",                        .value = 0},
    {.name = "SignAndPointAlone",           .text = "-.",                       .value = 0},
    {.name = "MinusLetters",                .text = "-abc",                     .value = 0},
    {.name = "MinusZero",                   .text = "-0",                       .value = -0.0},
    {.name = "LeadingPoint",                .text = ".5",                       .value = 0.5},
    {.name = "TrailingPoint",               .text = "5.",                       .value = 5},
    {.name = "PointAlone",                  .text = ".",                        .value = 0},
    {.name = "LeadingZeros",                .text = "000000000000000000000000000001e-5"},
    {.name = "Exponent",                    .text = "1e3",                      .value = 1000},
    {.name = "ExponentWithoutDigits",       .text = "1e",                       .value = 1},
    {.name = "ExponentSignWithoutDigits",   .text = "1e+",                      .value = 1},
    {.name = "ExponentTwoSigns",            .text = "1e+-2",                    .value = 1},
    {.name = "UpperExponentAndText",        .text = "2E-2x",                    .value = 0.02},
    {.name = "PointBeforeExponent",         .text = "1.e5",                     .value = 1e5},
    {.name = "ExponentWithoutMantissa",     .text = ".e5",                      .value = 0},
    {.name = "PointInExponentEndsIt",       .text = "1e5.5",                    .value = 1e5},
    {.name = "ExponentWithManyZeros",       .text = "1e+0000000000000000000001", .value = 10},
    {.name = "Hex",                         .text = "0x10",                     .value = 16},
    {.name = "HexExponent",                 .text = "0x1p4",                    .value = 16},
    {.name = "HexUpperCase",                .text = "0X1P-2",                   .value = 0.25},
    {.name = "HexEIsADigit",                .text = "0x1e3",                    .value = 483},
    {.name = "HexExponentTwoSigns",         .text = "0x10p+-1",                 .value = 16},
    {.name = "HexExponentWithoutDigits",    .text = "0x10p",                    .value = 16},
    {.name = "HexExponentSignAlone",        .text = "0x10p-",                   .value = 16},
    {.name = "HexDecimalExponentMark",      .text = "0x10e+1",                  .value = 0x10e},
    {.name = "HexWithoutDigits",            .text = "0x",                       .value = 0},
    {.name = "HexBadDigit",                 .text = "0xg",                      .value = 0},
    {.name = "HexPointAlone",               .text = "0x.",                      .value = 0},
    {.name = "HexPointAndExponent",         .text = "0x.p1",                    .value = 0},
    {.name = "HexTwice",                    .text = "0x0x1",                    .value = 0},
    {.name = "ZerosBeforeX",                .text = "00x5",                     .value = 0},
    {.name = "HexFraction",                 .text = "0x.8",                     .value = 0.5},
    {.name = "HexTrailingPoint",            .text = "0x1.p1",                   .value = 2},
    {.name = "MinusHex",                    .text = "-0x1p-2",                  .value = -0.25},
    {.name = "MinusHexWithoutDigits",       .text = "-0x",                      .value = -0.0},
    {.name = "HexTieRoundsToEven",          .text = "0x1.00000000000008p0"},
    {.name = "HexAboveTieRoundsUp",         .text = "0x1.000000000000081p0"},
    {.name = "HexOddTieRoundsUp",           .text = "0x1.00000000000018p0"},
    {.name = "HexManyDigits",               .text = "0x1.fffffffffffff8000000000000000001p0"},
    {.name = "HexSmallestSubnormal",        .text = "0x1p-1074"},
    {.name = "HexBelowSubnormal",           .text = "0x1p-1075",                .value = 0},
    {.name = "HexRoundsToSubnormal",        .text = "0x1.8p-1075"},
    {.name = "HexSubnormalTie",             .text = "0x3p-1076"},
    {.name = "HexLargest",                  .text = "0x1.fffffffffffffp1023"},
    {.name = "HexRoundsBeyondLargest",      .text = "0x1.fffffffffffff8p1023",  .value = INF},
    {.name = "HexOverflow",                 .text = "0x1p1024",                 .value = INF},
    {.name = "HexHugeExponent",             .text = "0x1p99999999999999999999", .value = INF},
    {.name = "HexHugeNegativeExponent",     .text = "0x1p-99999999999999999999", .value = 0},
    {.name = "HexZeroHugeExponent",         .text = "0x0p99999999999999999999", .value = 0},
    {.name = "HexLeadingFractionZeros",     .text = "0x.0000000000000000000000001p-980", .value = 0},
    {.name = "Inf",                         .text = "inf",                      .value = INF},
    {.name = "InfUpperCase",                .text = "INF",                      .value = INF},
    {.name = "MinusInfinity",               .text = "-Infinity",                .value = -INF},
    {.name = "InfinityCutShort",            .text = "infinit",                  .value = INF},
    {.name = "InfinityAndText",             .text = "infinityx",                .value = INF},
    {.name = "InfCutShort",                 .text = "in",                       .value = 0},
    {.name = "BlankAfterSignBeforeInf",     .text = "- inf",                    .value = 0},
    {.name = "Nan",                         .text = "nan"},
    {.name = "NanUpperCase",                .text = "NAN"},
    {.name = "MinusNan",                    .text = "-nan"},
    {.name = "NanEmptyParentheses",         .text = "nan()"},
    {.name = "NanWithPayload",              .text = "nan(123)"},
    {.name = "NanWithCharacters",           .text = "nan(abc_9)"},
    {.name = "NanOpenParenthesis",          .text = "nan("},
    {.name = "NanUnclosedPayload",          .text = "nan(12"},
    {.name = "NanBlankInPayload",           .text = "nan(1 2)"},
    {.name = "PlusNanOtherPayload",         .text = "+nan(x)"},
    {.name = "NanCutShort",                 .text = "na",                       .value = 0},
    {.name = "Overflow",                    .text = "1e400",                    .value = INF},
    {.name = "NegativeOverflow",            .text = "-1e400",                   .value = -INF},
    {.name = "HugeExponent",                .text = "1e99999999999999999999",   .value = INF},
    {.name = "Underflow",                   .text = "1e-400",                   .value = 0},
    {.name = "NegativeUnderflow",           .text = "-1e-400",                  .value = -0.0},
    {.name = "HugeNegativeExponent",        .text = "1e-99999999999999999999",  .value = 0},
    {.name = "ZeroHugeExponent",            .text = "0e99999999999999999999",   .value = 0},
    {.name = "ZeroFractionHugeExponent",    .text = "0.000e999",                .value = 0},
    {.name = "Subnormal",                   .text = "1e-310",                   .value = 1e-310},
    {.name = "SmallestSubnormal",           .text = "4.9406564584124654e-324"},
    {.name = "RoundsUpToSmallestSubnormal", .text = "2.4703282292062328e-324"},
    {.name = "RoundsDownToZero",            .text = "2.4703282292062327e-324",  .value = 0},
    {.name = "Largest",                     .text = "1.7976931348623158e308"},
    {.name = "RoundsBeyondLargest",         .text = "1.7976931348623159e308",   .value = INF},
    {.name = "JustAboveLargest",            .text = "1.8e308",                  .value = INF},
    {.name = "TieRoundsToEven",             .text = "9007199254740993"},
    {.name = "AboveTieRoundsUp",            .text = "9007199254740993.0000000000000000001"},
    {.name = "ExactDecimalOfAPointOne",     .text = "0.1000000000000000055511151231257827021181583404541015625"},
    {.name = "EightHundredDigits",          .text = MANY_DIGITS,                .value = 1},
    {.name = "SmallRate",                   .text = "0.001",                    .value = 0.001},
    {.name = "CatalogueRate",               .text = "3.277",                    .value = 3.277},
};

class RealReading : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealReading, EqualsStrtodInTheCLocale)
{
    const RealCase& row = GetParam();
    // The library comparison comes first. The worked value then guards against a case where both
    // readers agree on a wrong result.
    const double read = readReal(row.text);
    EXPECT_TRUE(sameDouble(read, cLibraryReal(row.text)));
    if (row.value) {
        EXPECT_TRUE(sameDouble(read, *row.value)) << "worked value";
    }
}

// A C locale with a decimal comma: an installed one, or one built once with
// localedef into a temporary folder when the tool and its sources are there.
bool selectCommaLocale()
{
    // A name counts only if setlocale accepts it and the locale really uses a comma as its decimal
    // point. Some systems install these names with a point.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",")
            return true;
    }
    const auto folder = std::filesystem::temp_directory_path() / "pump-dosing-test-locales";
    // The static flag makes localedef run at most once per process. If the command fails but an
    // earlier run already left the locale in the folder, that folder is still used.
    static const bool built = [&folder] {
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string()
            + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 || std::filesystem::exists(folder / "de_DE.UTF-8");
    }();
    if (!built)
        return false;
    // LOCPATH points setlocale at the built folder only for the one lookup below. It is removed
    // afterwards so later lookups search the usual places.
    setenv("LOCPATH", folder.c_str(), 1);
    const bool made = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr
        && std::string(std::localeconv()->decimal_point) == ",";
    unsetenv("LOCPATH");
    return made;
}

struct CommaPunct : std::numpunct<char> {
    // This overrides only the decimal point. Everything else comes from the classic locale it is
    // built on.
    char do_decimal_point() const override { return ','; }
};

TEST_P(RealReading, ACommaLocaleChangesNothing)
{
    const std::string& text = GetParam().text;
    // This must be worked out before selectCommaLocale runs, because cLibraryReal sets the C
    // locale back to "C" and would undo the comma locale.
    const double expected = cLibraryReal(text);
    // The C++ global locale gets a comma as well, so a reader that goes through iostreams or
    // std::locale is caught too. The old global is kept so it can be restored.
    const std::locale previousGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const bool commaCLocale = selectCommaLocale();
    if (commaCLocale) {
        // Under a comma locale atof stops at the '.', so "1.5" gives 1. That proves the switch
        // really took effect.
        EXPECT_DOUBLE_EQ(std::atof("1.5"), 1.0) << "the locale really reads a decimal comma";
    }

    const double read = readReal(text);

    // Both locales are restored before any assertion or skip, so the tests that follow run in the
    // C locale whatever happens here.
    std::setlocale(LC_ALL, "C");
    std::locale::global(previousGlobal);
    EXPECT_TRUE(sameDouble(read, expected));
    // The skip comes after the check, so the C++ locale part is still tested when no comma C
    // locale exists.
    if (!commaCLocale)
        GTEST_SKIP() << "no C locale with a decimal comma could be made; checked the C++ global locale only";
}

// Test names come from the rows' name fields, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Texts, RealReading, ::testing::ValuesIn(REAL_CASES),
    [](const auto& info) { return std::string(info.param.name); });

// Every text of up to four characters from those that make up numbers, and
// longer random ones: the table above cannot foresee every way a numeral breaks.
TEST(RealReadingSweep, EqualsStrtodOnEveryShortAndManyRandomTexts)
{
    // There are 18 characters, so the sweep checks 1 + 18 + 324 + 5832 + 104976 = 111151 texts,
    // including the empty one.
    const std::string alphabet = "0189aefinxXpP.+- (";
    int failures = 0;
    auto check = [&failures](const std::string& text) {
        // After ten failures, check neither compares nor reports any more, so one broken case
        // cannot flood the output.
        if (failures < 10 && !sameDouble(readReal(text), cLibraryReal(text))) {
            ++failures;
            // Both values are read again here only to build the message with the hexfloat
            // difference.
            ADD_FAILURE() << '"' << text << "\": " << sameDouble(readReal(text), cLibraryReal(text)).message();
        }
    };
    std::string text;
    // This builds texts depth first. Each prefix is checked before it is extended, and the
    // character is popped afterwards so text is shared across the recursion.
    const std::function<void()> extend = [&] {
        check(text);
        if (text.size() == 4)
            return;
        for (const char c : alphabet) {
            text.push_back(c);
            extend();
            text.pop_back();
        }
    };
    extend();

    // A fixed seed makes the random texts the same on every run, so a failure can be repeated.
    std::mt19937 random(20261212);
    // Zero appears four times here, so it is drawn four times as often as any other character.
    // That gives long runs of zeros in both decimal and hex texts.
    const std::string longAlphabet = "000123456789abcdefABCDEFxXpPeE.+-";
    for (int i = 0; i < 200000; ++i) {
        text.assign(std::uniform_int_distribution<std::size_t>(1, 40)(random), ' ');
        for (char& c : text)
            c = longAlphabet[std::uniform_int_distribution<std::size_t>(0, longAlphabet.size() - 1)(random)];
        // Even rows get a hex prefix, alternating "0x" when i is a multiple of four and "-0x"
        // otherwise. Odd rows stay unprefixed, which puts the hex mantissa and 'p' exponent paths
        // under heavy test.
        if (i % 2 == 0)
            text.insert(0, i % 4 == 0 ? "0x" : "-0x");
        check(text);
    }
}

struct IntegerCase {
    const char* name;
    std::string text;
    int value;
};

const int INT_MAX_ = std::numeric_limits<int>::max();
const int INT_MIN_ = std::numeric_limits<int>::min();

// Each row is checked against the clamped strtol and against the hand-worked value. So "1e3" gives
// 1 and "0x10" gives 0, because base 10 stops at 'e' and at 'x'.
const IntegerCase INTEGER_CASES[] = {
    {.name = "Empty",                  .text = "",                            .value = 0},
    {.name = "LetterFirst",            .text = "x5",                          .value = 0},
    {.name = "Plain",                  .text = "5",                           .value = 5},
    {.name = "BlanksFirstTextAfter",   .text = "  42abc",                     .value = 42},
    {.name = "EveryWhiteSpaceFirst",   .text = "\v\f\r\n\t 12",               .value = 12},
    {.name = "NoBreakSpaceFirst",      .text = "\xa0" "5",                    .value = 0},
    {.name = "FractionIsCut",          .text = "1.9",                         .value = 1},
    {.name = "HalfIsZero",             .text = "0.5",                         .value = 0},
    {.name = "Negative",               .text = "-7",                          .value = -7},
    {.name = "Plus",                   .text = "+7",                          .value = 7},
    {.name = "PlusMinus",              .text = "+-7",                         .value = 0},
    {.name = "BlankAfterTheSign",      .text = "- 5",                         .value = 0},
    {.name = "SignAlone",              .text = "+",                           .value = 0},
    {.name = "LeadingZeros",           .text = "007",                         .value = 7},
    {.name = "HexIsNotRead",           .text = "0x10",                        .value = 0},
    {.name = "ExponentIsNotRead",      .text = "1e3",                         .value = 1},
    {.name = "Largest",                .text = "2147483647",                  .value = INT_MAX_},
    {.name = "AboveLargest",           .text = "2147483648",                  .value = INT_MAX_},
    {.name = "FarAboveLargest",        .text = "99999999999999999999999999",  .value = INT_MAX_},
    {.name = "Smallest",               .text = "-2147483648",                 .value = INT_MIN_},
    {.name = "BelowSmallest",          .text = "-2147483649",                 .value = INT_MIN_},
    {.name = "FarBelowSmallest",       .text = "-99999999999999999999999999", .value = INT_MIN_},
};

class IntegerReading : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReading, EqualsStrtolInTheCLocaleHeldToInt)
{
    const IntegerCase& row = GetParam();
    EXPECT_EQ(readInteger(row.text), cLibraryInteger(row.text));
    EXPECT_EQ(readInteger(row.text), row.value) << "worked value";
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerReading, ::testing::ValuesIn(INTEGER_CASES),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
