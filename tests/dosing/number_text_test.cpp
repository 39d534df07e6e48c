/*
 * Checks two tests on typed numbers. isDecimalNumber accepts one plain decimal number, with an
 * optional sign, point and exponent, and with blanks or tabs around it. isWholeNumber accepts only
 * an optionally signed run of digits. Each row states both answers, so every text is tried against
 * both.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NumberCase {
    const char* name;
    std::string text;
    bool decimal;
    bool whole;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// The whole text must be the number: anything left over rejects it, even a trailing line break,
// while spaces and tabs around it are allowed.
TEST_P(NumberText, IsOneNumberAsAWhole)
{
    EXPECT_EQ(isDecimalNumber(GetParam().text), GetParam().decimal);
    EXPECT_EQ(isWholeNumber(GetParam().text), GetParam().whole);
}

// In every row a whole number is also a decimal one. "1.0" is decimal but not whole, so a point
// rules out a whole number even when the fraction is zero. Forms a general number parser might
// take, such as hexadecimal, inf, nan or a decimal comma, are refused, as is an exponent with no
// digits after it.
INSTANTIATE_TEST_SUITE_P(Texts, NumberText, ::testing::Values(
    NumberCase{.name = "Digits",              .text = "15",       .decimal = true,  .whole = true},
    NumberCase{.name = "Signed",              .text = "-3",       .decimal = true,  .whole = true},
    NumberCase{.name = "PlusSign",            .text = "+3",       .decimal = true,  .whole = true},
    NumberCase{.name = "BlanksAround",        .text = " \t12.5 ", .decimal = true,  .whole = false},
    NumberCase{.name = "PointFirst",          .text = ".5",       .decimal = true,  .whole = false},
    NumberCase{.name = "PointLast",           .text = "5.",       .decimal = true,  .whole = false},
    NumberCase{.name = "Exponent",            .text = "1.5e-3",   .decimal = true,  .whole = false},
    NumberCase{.name = "CapitalExponent",     .text = "2E+4",     .decimal = true,  .whole = false},
    NumberCase{.name = "WholeWithFraction",   .text = "1.0",      .decimal = true,  .whole = false},
    NumberCase{.name = "Empty",               .text = "",         .decimal = false, .whole = false},
    NumberCase{.name = "PointAlone",          .text = ".",        .decimal = false, .whole = false},
    NumberCase{.name = "SignAlone",           .text = "-",        .decimal = false, .whole = false},
    NumberCase{.name = "BlankInside",         .text = "1 5",      .decimal = false, .whole = false},
    NumberCase{.name = "LetterO",             .text = "6o",       .decimal = false, .whole = false},
    NumberCase{.name = "TrailingLetter",      .text = "6p",       .decimal = false, .whole = false},
    NumberCase{.name = "Word",                .text = "ten",      .decimal = false, .whole = false},
    NumberCase{.name = "Hexadecimal",         .text = "0x10",     .decimal = false, .whole = false},
    NumberCase{.name = "Infinity",            .text = "inf",      .decimal = false, .whole = false},
    NumberCase{.name = "NotANumber",          .text = "nan",      .decimal = false, .whole = false},
    NumberCase{.name = "TwoPoints",           .text = "1.2.3",    .decimal = false, .whole = false},
    NumberCase{.name = "DecimalComma",        .text = "1,5",      .decimal = false, .whole = false},
    NumberCase{.name = "ExponentWithoutDigits", .text = "1e",     .decimal = false, .whole = false},
    NumberCase{.name = "LineBreakAfter",      .text = "5\n",      .decimal = false, .whole = false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
