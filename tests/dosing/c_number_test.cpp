#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <string>

#include "c_number.h"

namespace {

struct RealCase {
    const char* text;
    double expected;
};

const double INF = std::numeric_limits<double>::infinity();

const RealCase REAL_CASES[] = {
    {"", 0},
    {"   ", 0},
    {"abc", 0},
    {"1.5", 1.5},
    {"  \t1.5", 1.5},
    {"1.5ml", 1.5},
    {"1,5", 1},
    {"-2.25", -2.25},
    {"+3", 3},
    {"+-3", 0},
    {"--3", 0},
    {"- 3", 0},
    {".5", 0.5},
    {"5.", 5},
    {".", 0},
    {"1e3", 1000},
    {"1e", 1},
    {"1e+", 1},
    {"2E-2x", 0.02},
    {"0x10", 16},
    {"0x1p4", 16},
    {"0x", 0},
    {"0xg", 0},
    {"inf", INF},
    {"-Infinity", -INF},
    {"1e400", INF},
    {"-1e400", -INF},
    {"1e-400", 0},
    {"1e-310", 1e-310},
    {"1.8e308", INF},
    {"0x.8", 0.5},
    {"0.001", 0.001},
    {"3.277", 3.277},
};

struct IntegerCase {
    const char* text;
    int expected;
};

const IntegerCase INTEGER_CASES[] = {
    {"", 0},
    {"x5", 0},
    {"5", 5},
    {"  42abc", 42},
    {"1.9", 1},
    {"0.5", 0},
    {"-7", -7},
    {"+7", 7},
    {"+-7", 0},
    {"2147483647", 2147483647},
    {"99999999999999999999999999", std::numeric_limits<int>::max()},
    {"-2147483648", std::numeric_limits<int>::min()},
    {"-99999999999999999999999999", std::numeric_limits<int>::min()},
    {"1e3", 1},
};

void expectAllCases()
{
    for (const auto& row : REAL_CASES) {
        const double value = readReal(row.text);
        if (std::isinf(row.expected)) {
            EXPECT_EQ(value, row.expected) << '"' << row.text << '"';
        } else {
            EXPECT_DOUBLE_EQ(value, row.expected) << '"' << row.text << '"';
        }
    }
    for (const auto& row : INTEGER_CASES)
        EXPECT_EQ(readInteger(row.text), row.expected) << '"' << row.text << '"';
}

TEST(CNumber, ReadsLikeTheCLibraryInTheCLocale)
{
    expectAllCases();
}

TEST(CNumber, AgreesWithAtofAndAtoiOnOrdinaryText)
{
    std::setlocale(LC_ALL, "C");
    for (const auto& row : REAL_CASES)
        EXPECT_EQ(readReal(row.text), std::atof(row.text)) << '"' << row.text << '"';
    for (const auto& row : INTEGER_CASES) {
        const std::string text = row.text;
        if (text.find("9999") == std::string::npos) { // atoi is undefined past the int range
            EXPECT_EQ(readInteger(row.text), std::atoi(row.text)) << '"' << row.text << '"';
        }
    }
}

// A C locale with a decimal comma: an installed one, or one built with
// localedef into a temporary folder when the tool and its sources are there.
bool selectCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",")
            return true;
    }
    const auto folder = std::filesystem::temp_directory_path() / "pump-dosing-test-locales";
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string()
        + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool made = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr
        && std::string(std::localeconv()->decimal_point) == ",";
    unsetenv("LOCPATH");
    return made;
}

struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(CNumber, ACommaLocaleChangesNoResult)
{
    const std::locale previousGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const bool commaCLocale = selectCommaLocale();
    if (commaCLocale) {
        EXPECT_DOUBLE_EQ(std::atof("1.5"), 1.0) << "the locale really reads a decimal comma";
    }

    expectAllCases();

    std::setlocale(LC_ALL, "C");
    std::locale::global(previousGlobal);
    if (!commaCLocale)
        GTEST_SKIP() << "no C locale with a decimal comma could be made; checked the C++ global locale only";
}

} // namespace
