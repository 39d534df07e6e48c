/*
 * Checks the program file format. writeProgramFile turns a ProgramFile's two channels into sixteen
 * values, eight per channel with channel A first. readProgramFile parses text into a
 * ProgramFileRead that holds either a program or a fault message. Fixed samples, CR LF and
 * white-space variants, and the listed bad files fix what reading accepts and the first fault it
 * reports. Round-trip cases write a program, read each written form back and expect equal
 * channels. programOf and applyStoredChannel are checked to leave out the remaining time and to
 * keep selected only as 1 or 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bad_program_files.h"
#include "program_file.h"
#include "settings_printer.h"

namespace {

using namespace std::string_literals;
using Values = std::array<std::string, 16>;

// A program from its sixteen values in file order; the two `selected` values are
// given as the integers they hold.
ProgramFile program(const Values& values)
{
    ProgramFile p;
    // Values 0 to 7 fill channel 0 and values 8 to 15 fill channel 1, so v points at the first of
    // the current channel's eight.
    for (std::size_t c = 0; c < 2; ++c) {
        PumpChannelSettings& s = p.channels[c];
        const std::string* v = &values[c * 8];
        s.syringeVolume = v[0];
        s.syringeDiameter = v[1];
        s.flowRate = v[2];
        s.flowUnit = v[3];
        s.targetMode = v[4];
        s.targetValue = v[5];
        s.targetUnit = v[6];
        // std::stoi throws on text that is not an integer, so every case must give its two
        // selected values as digits.
        s.selected = std::stoi(v[7]);
    }
    return p;
}

// SAMPLE_TEXT must stay the exact text writeProgramFile gives for SAMPLE: its sixteen values in
// the same order, each ending in a line feed.
const ProgramFile SAMPLE = program({"10ul", "0.46", "12.5", "ul/hr", "Duration", "30", "Second", "1",
    "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"});

const std::string SAMPLE_TEXT =
    "10ul\n0.46\n12.5\nul/hr\nDuration\n30\nSecond\n1\n"
    "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n0\n";

// Replaces each line feed with CR LF and keeps every other character, so "a\nb\n" becomes
// "a\r\nb\r\n".
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? "\r\n"s : std::string(1, c);
    return out;
}

// The values on one line, separated by a blank, a tab or a line end in turn.
std::string whiteSpaceForm(const ProgramFile& written)
{
    std::string text = writeProgramFile(written);
    const char separators[] = {' ', '\t', '\n'};
    std::size_t n = 0;
    for (char& c : text) {
        // The separator is picked by a count of line ends seen so far. For sixteen values the 1st,
        // 4th, 7th … line end becomes a blank, the 2nd, 5th … a tab and the 3rd, 6th … a line
        // feed. The 16th, after the last value, becomes a trailing blank.
        if (c == '\n')
            c = separators[n++ % 3];
    }
    return text;
}

TEST(ProgramFileWriting, WritesSixteenLinesChannelAFirst)
{
    EXPECT_EQ(writeProgramFile(SAMPLE), SAMPLE_TEXT);
}

// A line break pasted into an edit must not push the later values onto other
// lines, where they would load into the wrong fields.
TEST(ProgramFileWriting, LineBreakInsideAValueKeepsEveryFieldOnItsLine)
{
    ProgramFile written = SAMPLE;
    // A CR LF inside value 2 and a trailing LF in value 14 test both kinds of line end.
    written.channels[0].syringeDiameter = "0.46\r\n1";
    written.channels[1].targetValue = "2\n";

    const std::string text = writeProgramFile(written);

    // Each CR or LF inside a value is written as one blank. "0.46\r\n1" becomes "0.46  1" with two
    // blanks and "2\n" becomes "2 ", so the file still has exactly sixteen lines.
    EXPECT_EQ(text, "10ul\n0.46  1\n12.5\nul/hr\nDuration\n30\nSecond\n1\n"
                    "5ml\n12.06\n3\nml/min\nT_Volume\n2 \nml\n0\n");
    // Reading that text is refused because the diameter now has a blank inside. The fault counts
    // values from 1 and names the channel.
    EXPECT_EQ(readProgramFile(text).fault, "Value 2, the diameter of Syringe Pump A: \"0.46  1\" is not a number.");
}

// One accepted input: the test's name, the bytes to read and the program they must give.
struct ReadCase {
    const char* name;
    std::string bytes;
    ProgramFile expected;
};

class ProgramFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProgramFileReading, GivesTheValuesAsWritten)
{
    const ProgramFileRead read = readProgramFile(GetParam().bytes);
    // An empty fault marks success, and the channels are compared only once a program is present.
    EXPECT_EQ(read.fault, "");
    ASSERT_TRUE(read.program);
    // The channels are compared one at a time, so a failure message names the channel that
    // differs.
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ(read.program->channels[c], GetParam().expected.channels[c]) << "channel " << c;
}

// A value of 102 characters, to show that reading puts no short length limit on a value.
const std::string LONG_NUMBER = "1." + std::string(100, '5');

// Together the cases expect two rules. A text of exactly sixteen lines gives each line whole as a
// value, blanks included. Any other text is split at blanks, tabs, vertical tabs, form feeds and
// line ends, with empty lines skipped. List values and numbers come back as written, in whatever
// case or shortened form they were given.
INSTANTIATE_TEST_SUITE_P(Files, ProgramFileReading, ::testing::Values(
    ReadCase{"WrittenByTheProgram", SAMPLE_TEXT, SAMPLE},
    ReadCase{"CrLfLineEnds", withCrLf(SAMPLE_TEXT), SAMPLE},
    ReadCase{"SixteenLinesWithoutLastLineEnd", SAMPLE_TEXT.substr(0, SAMPLE_TEXT.size() - 1), SAMPLE},
    ReadCase{"CrLfWithoutLastLineEnd",
        withCrLf(SAMPLE_TEXT).substr(0, withCrLf(SAMPLE_TEXT).size() - 2), SAMPLE},
    ReadCase{"FewerLinesBlanksAndTabs",
        "10ul 0.46\t12.5  ul/hr\nDuration 30 Second 1\n5ml\t\t12.06 3 ml/min T_Volume 2 ml 0", SAMPLE},
    ReadCase{"EmptyLinesBetweenValues",
        "\n\n10ul\n0.46\n\n12.5\nul/hr\nDuration\n30\nSecond\n1\n\r\n"
        "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n0\n\n\n", SAMPLE},
    ReadCase{"VerticalTabsAndFormFeedsSeparate",
        "10ul\v0.46\f12.5 ul/hr Duration 30 Second 1 5ml 12.06 3 ml/min T_Volume 2 ml 0", SAMPLE},
    // The list values are kept as written; the console's lists show the items
    // they select.
    ReadCase{"ListValuesInAnyCaseAndShortened",
        "1\n0.46\n12.5\nUL/M\ndur\n30\nS\n1\n5ML\n12.06\n3\nml/\nt\n2\nUL\n0\n",
        program({"1", "0.46", "12.5", "UL/M", "dur", "30", "S", "1",
            "5ML", "12.06", "3", "ml/", "t", "2", "UL", "0"})},
    ReadCase{"EmptyValuesAndBlanksInSixteenLines",
        "\n\n 12.5\nul/hr\nDuration\n\nSecond\n 1\n5ml\n12.06\t\n3\nml/min\nT_Volume\n2 \nml\n0\t\n",
        program({"", "", " 12.5", "ul/hr", "Duration", "", "Second", "1",
            "5ml", "12.06\t", "3", "ml/min", "T_Volume", "2 ", "ml", "0"})},
    ReadCase{"SignsAndExponents",
        "10ul\n+0.46\n1.25e1\nul/hr\nDuration\n-30\nSecond\n1\n5ml\n.5\n3.\nml/min\nT_Volume\n-2E-3\nml\n0\n",
        program({"10ul", "+0.46", "1.25e1", "ul/hr", "Duration", "-30", "Second", "1",
            "5ml", ".5", "3.", "ml/min", "T_Volume", "-2E-3", "ml", "0"})},
    ReadCase{"ValueOfAHundredDigits",
        "10ul " + LONG_NUMBER + " 12.5 ul/hr Duration 30 Second 1 5ml 12.06 3 ml/min T_Volume 2 ml 0",
        program({"10ul", LONG_NUMBER, "12.5", "ul/hr", "Duration", "30", "Second", "1",
            "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Each listed bad file must give no program and exactly its expected fault, which is the first
// fault reading meets.
class BadProgramFileReading : public ::testing::TestWithParam<BadProgramFile> {};

TEST_P(BadProgramFileReading, GivesNoProgramAndTheFirstFault)
{
    const ProgramFileRead read = readProgramFile(GetParam().bytes);
    EXPECT_FALSE(read.program);
    EXPECT_EQ(read.fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Files, BadProgramFileReading, ::testing::ValuesIn(BAD_PROGRAM_FILES),
    [](const auto& info) { return std::string(info.param.name); });

// Programs whose fields RUN accepts, as the console's controls can hold them.
struct RoundTripCase {
    const char* name;
    Values values;
};

class ProgramRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProgramRoundTrip, EveryWrittenFormReadsBackExactly)
{
    const ProgramFile written = program(GetParam().values);
    // Every case is read back from the LF form and from the CR LF form.
    std::vector<std::string> forms = {writeProgramFile(written), withCrLf(writeProgramFile(written))};
    // The white-space form holds only values without blanks, and none empty.
    bool oneWordEach = true;
    // Once line ends turn into blanks, a value with a blank or tab inside would split and an empty
    // value would vanish, so such cases skip the white-space form.
    for (const std::string& value : GetParam().values)
        oneWordEach = oneWordEach && !value.empty() && value.find_first_of(" \t") == std::string::npos;
    if (oneWordEach)
        forms.push_back(whiteSpaceForm(written));

    for (const std::string& form : forms) {
        const ProgramFileRead read = readProgramFile(form);
        // The fault and the text are printed so that a failing case shows which form was refused.
        ASSERT_TRUE(read.program) << read.fault << "\n" << form;
        EXPECT_EQ(read.program->channels[0], written.channels[0]) << form;
        EXPECT_EQ(read.program->channels[1], written.channels[1]) << form;
    }
}

// EmptySyringeDiameterAndTarget and NumbersWithBlanksAround come back exactly only because a text
// of sixteen lines keeps each line whole.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramRoundTrip, ::testing::Values(
    RoundTripCase{"Sample", {"10ul", "0.46", "12.5", "ul/hr", "Duration", "30", "Second", "1",
        "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"}},
    RoundTripCase{"BothVolumes", {"140ml", "29.2", "5.746", "ml/hr", "T_Volume", "0.05", "ul", "1",
        "2.5ml", "7.28", "0.207", "ul/min", "T_Volume", "1e-3", "ml", "1"}},
    RoundTripCase{"BothDurations", {"1ml", "4.6", "0.083", "ul/hr", "Duration", "18", "Hour", "0",
        "100ul", "1.46", "0.009", "ml/min", "Duration", "65535", "Second", "1"}},
    RoundTripCase{"EmptySyringeDiameterAndTarget", {"", "", "0.001", "ul/hr", "Duration", "", "Minute", "1",
        "", "", "0.001", "ul/hr", "T_Volume", "", "ul", "1"}},
    RoundTripCase{"NumbersWithBlanksAround", {"10ul", " 0.46", "12.5 ", "ul/hr", "Duration", "\t30\t", "Second", "1",
        "5ml", "  12.06  ", " .5", "ml/min", "T_Volume", "2. ", "ml", "0"}},
    RoundTripCase{"StartUpValues", {"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "1",
        "10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// held is the flag written to the file. readBack is what reading gives: 1 only when held was 1,
// and 0 for 0, 2, -1 and 7.
struct SelectedCase {
    const char* name;
    int held;
    int readBack;
};

class SelectedRoundTrip : public ::testing::TestWithParam<SelectedCase> {};

TEST_P(SelectedRoundTrip, ComesBackAsOneOnlyWhenItWasOne)
{
    ProgramFile written = SAMPLE;
    written.channels[0].selected = GetParam().held;
    written.channels[1].selected = GetParam().held;

    const ProgramFileRead read = readProgramFile(writeProgramFile(written));

    ASSERT_TRUE(read.program);
    EXPECT_EQ(read.program->channels[0].selected, GetParam().readBack);
    EXPECT_EQ(read.program->channels[1].selected, GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Flags, SelectedRoundTrip, ::testing::Values(
    SelectedCase{.name = "One",      .held = 1,  .readBack = 1},
    SelectedCase{.name = "Zero",     .held = 0,  .readBack = 0},
    SelectedCase{.name = "Two",      .held = 2,  .readBack = 0},
    SelectedCase{.name = "MinusOne", .held = -1, .readBack = 0},
    SelectedCase{.name = "Seven",    .held = 7,  .readBack = 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The remaining time is not written to the file. applyStoredChannel copies the stored fields into
// a record but keeps that record's own remaining time.
TEST(ProgramFileRoundTrip, RemainingTimeIsNotStored)
{
    ProgramFile written = SAMPLE;
    written.channels[0].timeRemaining = "00 : 01 : 00 ";
    EXPECT_EQ(writeProgramFile(written), SAMPLE_TEXT);

    PumpChannelSettings record;
    record.timeRemaining = "00 : 02 : 00 ";
    // record starts with only a remaining time. After the call it holds channel A of SAMPLE
    // together with its own "00 : 02 : 00 ".
    applyStoredChannel(record, written.channels[0]);
    PumpChannelSettings expected = SAMPLE.channels[0];
    expected.timeRemaining = "00 : 02 : 00 ";
    EXPECT_EQ(record, expected);
}

// The stored form of the records is exactly what their file reads back as.
TEST(ProgramFileRoundTrip, ProgramOfRecordsIsWhatTheirFileHolds)
{
    std::array<PumpChannelSettings, 2> records = SAMPLE.channels;
    records[0].timeRemaining = "00 : 01 : 00 ";
    records[1].targetValue = "2\r\n";
    records[1].selected = 2;

    const ProgramFile stored = programOf(records);

    // programOf must equal a write followed by a read. So "2\r\n" becomes "2  ", the remaining
    // time is dropped and selected 2 becomes 0.
    EXPECT_EQ(stored, *readProgramFile(writeProgramFile(ProgramFile{records})).program);
    EXPECT_EQ(stored.channels[1].targetValue, "2  ");
    EXPECT_EQ(stored.channels[0].timeRemaining, "");
    EXPECT_EQ(stored.channels[1].selected, 0);
}

} // namespace
