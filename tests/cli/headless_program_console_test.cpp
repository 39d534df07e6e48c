// LOAD run without a window, as pump-run runs it.
#include "headless_program_console.h"

#include <gtest/gtest.h>

#include "job_flags.h"
#include "program_file_commands.h"
#include "program_file_store.h"
#include "settings_printer.h"

namespace {

// A store with one fixed file. Reading returns the bytes, or "Permission denied" when there are
// none. Writing always fails.
class OneFileStore : public ProgramFileStore {
public:
    explicit OneFileStore(std::optional<std::string> bytes) : bytes_(std::move(bytes)) {}
    ReadResult readFile(const std::string&) override { return {bytes_, bytes_ ? "" : "Permission denied"}; }
    WriteError writeFile(const std::string&, const std::string&) override { return "read-only"; }

private:
    std::optional<std::string> bytes_;
};

struct LoadCase {
    std::string name;
    std::string channelA;  // seven values and `selected`, one a line
    PumpChannelSettings expected;
};

// Channel B's eight lines end in selected 0. Together with channel A's eight lines they make the
// 16 values a load expects.
const std::string CHANNEL_B = "10ul\n1\n2\nul/hr\nDuration\n3\nSecond\n0\n";

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeadlessLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(HeadlessLoadTest, FillsTheRecordsAsTheConsoleShowsThem)
{
    DosingState state;
    HeadlessProgramConsole console(state, "/lab/p.txt");
    OneFileStore store(GetParam().channelA + CHANNEL_B);
    JobFlags flags;
    ProgramFileCommands(state, flags, console, store).load();
    ASSERT_EQ(console.error(), std::nullopt);
    PumpChannelSettings a = state.record(Channel::A);
    // The expected records leave the time text empty, so it is cleared before comparing.
    a.timeRemaining.clear();
    EXPECT_EQ(a, GetParam().expected);
    EXPECT_EQ(state.record(Channel::B).targetUnit, "Second");
    EXPECT_EQ(state.record(Channel::B).selected, 0);
}

// List values match by prefix in any case: "50ML" becomes "50ml", "ML/M" becomes "ml/min", "dur"
// becomes "Duration", and "T" becomes "T_Volume". The typed target " 7" keeps its space, and an
// empty syringe size becomes the first item, "10ul".
const LoadCase loadCases[] = {
    {"AsSaved", "10ml\n14.5\n100\nul/min\nDuration\n2\nHour\n1\n",
     {"10ml", "14.5", "100", "ul/min", "Duration", "2", "Hour", "", 1}},
    {"ListValuesByPrefixInAnyCase", "50ML\n26.7\n1.5\nML/M\ndur\n 7\nsec\n1\n",
     {"50ml", "26.7", "1.5", "ml/min", "Duration", " 7", "Second", "", 1}},
    {"TargetVolumeKeepsItsVolumeUnit", "10ml\n14.5\n100\nul/min\nT_Volume\n5\nul\n1\n",
     {"10ml", "14.5", "100", "ul/min", "T_Volume", "5", "ul", "", 1}},
    {"UpperCaseVolumeUnitIsMicrolitres", "10ml\n14.5\n100\nul/min\nT\n5\nUL\n1\n",
     {"10ml", "14.5", "100", "ul/min", "T_Volume", "5", "ul", "", 1}},
    {"EmptySyringeSizeTakesTheFirstItem", "\n14.5\n100\nul/hr\nDuration\n5\nSecond\n1\n",
     {"10ul", "14.5", "100", "ul/hr", "Duration", "5", "Second", "", 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessLoadTest, testing::ValuesIn(loadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(HeadlessLoadFailure, KeepsLoadsMessage)
{
    // The first case passes the store's own reason through. The second shows that a line of only
    // whitespace counts as no value at all.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Permission denied"},
        {" \n", "The file holds 0 values, not 16."},
    };
    for (const auto& [bytes, reason] : cases) {
        DosingState state;
        HeadlessProgramConsole console(state, "/lab/missing.txt");
        OneFileStore store(bytes);
        JobFlags flags;
        ProgramFileCommands(state, flags, console, store).load();
        // The expected message is a fixed headline, the path and the reason, one to a line.
        EXPECT_EQ(console.error(), "Could not read the program file\n/lab/missing.txt\n" + reason);
    }
}

} // namespace
