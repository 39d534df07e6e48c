/*
 * Checks parseRunOptions against a table of command lines, where each case gives the arguments and
 * either the RunOptions expected or the exact error text. The parser returns a variant holding
 * either RunOptions or a message string, and the one parameterised test checks whichever
 * alternative the case asks for. Expected options start from a default RunOptions: program() sets
 * only the path, and with() applies a lambda to a copy, so each case names just the fields it
 * changes.
 */
#include "run_options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// One command line and its result; an empty error means the parse must succeed and match expected,
// otherwise expected is not looked at.
struct OptionsCase {
    std::string name;
    Args args;
    RunOptions expected{};
    std::string error{};
};

RunOptions program(std::string path)
{
    RunOptions o;
    o.programPath = std::move(path);
    return o;
}

// Takes o by value, so the lambda edits a copy and the RunOptions passed in stays as it was; set
// must accept a RunOptions&.
RunOptions with(RunOptions o, auto set)
{
    set(o);
    return o;
}

class RunOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(RunOptionsTest, Parses)
{
    const OptionsCase& c = GetParam();
    const auto parsed = parseRunOptions(c.args);
    // A case with error text expects the string alternative and compares it whole, blanks
    // included.
    if (!c.error.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.error);
        return;
    }
    // The streamed message is only built when the assertion fails, so std::get reads the parser's
    // error text and is not reached on success.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << std::get<std::string>(parsed);
    const RunOptions& o = std::get<RunOptions>(parsed);
    // Fields are compared one by one, so RunOptions needs no equality operator, and a field not
    // listed here goes unchecked.
    EXPECT_EQ(o.portName, c.expected.portName);
    EXPECT_EQ(o.channels, c.expected.channels);
    EXPECT_EQ(o.dryRun, c.expected.dryRun);
    EXPECT_EQ(o.recordPath, c.expected.recordPath);
    EXPECT_EQ(o.history, c.expected.history);
    EXPECT_EQ(o.programPath, c.expected.programPath);
    EXPECT_EQ(o.help, c.expected.help);
    EXPECT_EQ(o.version, c.expected.version);
}

// channels holds one flag per channel, A then B: "b" gives {0, 1} and "B,A" gives {1, 1}. Help and
// version need no program file, options may follow the program, and "--" makes the next argument a
// path even if it starts with dashes.
const OptionsCase cases[] = {
    {.name = "ProgramOnly", .args = {"p.txt"}, .expected = program("p.txt")},
    {.name = "Everything",
     .args = {"--port", "COM3", "--channels", "A,B", "--dry-run", "--record", "r.jsonl", "--no-history", "p.txt"},
     .expected = with(program("p.txt"), [](RunOptions& o) {
         o.portName = "COM3";
         o.channels = std::array<int, 2>{1, 1};
         o.dryRun = true;
         o.recordPath = "r.jsonl";
         o.history = false;
     })},
    {.name = "OptionsAfterTheProgram", .args = {"p.txt", "--channels", "b"},
     .expected = with(program("p.txt"), [](RunOptions& o) { o.channels = std::array<int, 2>{0, 1}; })},
    {.name = "ChannelsInEitherOrder", .args = {"--channels", "B,A", "p.txt"},
     .expected = with(program("p.txt"), [](RunOptions& o) { o.channels = std::array<int, 2>{1, 1}; })},
    {.name = "ProgramAfterDoubleDash", .args = {"--", "--odd-name.txt"}, .expected = program("--odd-name.txt")},
    {.name = "HelpNeedsNoProgram", .args = {"--help"}, .expected = with(RunOptions{}, [](RunOptions& o) { o.help = true; })},
    {.name = "VersionNeedsNoProgram", .args = {"--version"}, .expected = with(RunOptions{}, [](RunOptions& o) { o.version = true; })},
    {.name = "NoProgram", .args = {"--dry-run"}, .error = "no program file given"},
    {.name = "TwoPrograms", .args = {"a.txt", "b.txt"}, .error = "only one program file can be run"},
    {.name = "UnknownOption", .args = {"--speed", "2", "p.txt"}, .error = "unknown option: --speed"},
    {.name = "PortWithoutName", .args = {"p.txt", "--port"}, .error = "--port needs a port name"},
    {.name = "EmptyPortName", .args = {"--port", "", "p.txt"}, .error = "--port needs a port name"},
    {.name = "ChannelTwice", .args = {"--channels", "A,A", "p.txt"}, .error = "bad value for --channels: A,A (A, B or A,B)"},
    {.name = "UnknownChannel", .args = {"--channels", "C", "p.txt"}, .error = "bad value for --channels: C (A, B or A,B)"},
    {.name = "EmptyChannelList", .args = {"--channels", "", "p.txt"}, .error = "bad value for --channels:  (A, B or A,B)"},
    {.name = "RecordWithoutFile", .args = {"p.txt", "--record"}, .error = "--record needs a file name"},
};

// The name function makes each case's name its test name, so names must be unique and valid as
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, RunOptionsTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

} // namespace
