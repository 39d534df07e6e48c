#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

#include "program_file.h"
#include "settings_printer.h"

namespace {

using namespace std::string_literals;

// A program from its sixteen values in file order; the two `selected` values are
// given as the integers they hold.
ProgramFile program(const std::array<std::string, 16>& values)
{
    ProgramFile p;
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
        s.selected = std::stoi(v[7]);
    }
    return p;
}

const ProgramFile SAMPLE = program({"10ul", "0.46", "12.5", "ul/hr", "Duration", "30", "Second", "1",
    "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"});

const std::string SAMPLE_TEXT =
    "10ul\n0.46\n12.5\nul/hr\nDuration\n30\nSecond\n1\n"
    "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n0\n";

std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? "\r\n"s : std::string(1, c);
    return out;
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
    written.channels[0].syringeDiameter = "0.46\r\n1";
    written.channels[1].targetValue = "2\n";

    const auto read = readProgramFile(writeProgramFile(written));

    ASSERT_TRUE(read);
    ProgramFile expected = SAMPLE;
    expected.channels[0].syringeDiameter = "0.46  1";
    expected.channels[1].targetValue = "2 ";
    EXPECT_EQ(read->channels[0], expected.channels[0]);
    EXPECT_EQ(read->channels[1], expected.channels[1]);
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::optional<ProgramFile> expected;
};

const std::string LONG_VALUE(100, 'v');

class ProgramFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProgramFileReading, GivesTheRecords)
{
    const auto read = readProgramFile(GetParam().bytes);
    ASSERT_EQ(read.has_value(), GetParam().expected.has_value());
    if (read) {
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ(read->channels[c], GetParam().expected->channels[c]) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramFileReading, ::testing::Values(
    ReadCase{"WrittenByTheProgram", SAMPLE_TEXT, SAMPLE},
    ReadCase{"CrLfLineEnds", withCrLf(SAMPLE_TEXT), SAMPLE},
    ReadCase{"SixteenLinesWithoutLastLineEnd",
        SAMPLE_TEXT.substr(0, SAMPLE_TEXT.size() - 1), SAMPLE},
    ReadCase{"CrLfWithoutLastLineEnd",
        withCrLf(SAMPLE_TEXT).substr(0, withCrLf(SAMPLE_TEXT).size() - 2), SAMPLE},
    ReadCase{"FewerLinesBlanksAndTabs",
        "10ul 0.46\t12.5  ul/hr\nDuration 30 Second 1\n5ml\t\t12.06 3 ml/min T_Volume 2 ml 0",
        SAMPLE},
    ReadCase{"EmptyLinesBetweenValues",
        "\n\n10ul\n0.46\n\n12.5\nul/hr\nDuration\n30\nSecond\n1\n\r\n"
        "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n0\n\n\n", SAMPLE},
    ReadCase{"VerticalTabsAndFormFeedsSeparate",
        "10ul\v0.46\f12.5 ul/hr Duration 30 Second 1 5ml 12.06 3 ml/min T_Volume 2 ml 0",
        SAMPLE},
    ReadCase{"EmptyValuesAndBlanksInSixteenLines",
        "10 ul\n\n 12.5\nul/hr\nDuration\n\nSecond\n1\n"
        "5ml\n12.06\t\n3\nml/min\nT_Volume\n2 \nml\n0\n",
        program({"10 ul", "", " 12.5", "ul/hr", "Duration", "", "Second", "1",
            "5ml", "12.06\t", "3", "ml/min", "T_Volume", "2 ", "ml", "0"})},
    ReadCase{"EmptyValuesAndBlanksInSixteenCrLfLines",
        withCrLf("10 ul\n\n12.5\nul/hr\nDuration\n\nSecond\n1\n5ml\n\n3\nml/min\nT_Volume\n\nml\n0\n"),
        program({"10 ul", "", "12.5", "ul/hr", "Duration", "", "Second", "1",
            "5ml", "", "3", "ml/min", "T_Volume", "", "ml", "0"})},
    ReadCase{"ShortFileRepeatsTheLastValue", "10ul 0.46 12.5",
        program({"10ul", "0.46", "12.5", "12.5", "12.5", "12.5", "12.5", "12",
            "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12"})},
    ReadCase{"ShortFileEndingAfterASelected", "a b c d e f g -1 h",
        program({"a", "b", "c", "d", "e", "f", "g", "-1", "h", "h", "h", "h", "h", "h", "h", "0"})},
    ReadCase{"ExtraValuesAreIgnored", SAMPLE_TEXT + SAMPLE_TEXT, SAMPLE},
    ReadCase{"SelectedNotANumber",
        "a\nb\nc\nd\ne\nf\ng\nx\nh\ni\nj\nk\nl\nm\nn\n-1\n",
        program({"a", "b", "c", "d", "e", "f", "g", "0", "h", "i", "j", "k", "l", "m", "n", "-1"})},
    ReadCase{"SelectedAboveTwoAndWithTrailingText",
        "a\nb\nc\nd\ne\nf\ng\n5\nh\ni\nj\nk\nl\nm\nn\n+1x\n",
        program({"a", "b", "c", "d", "e", "f", "g", "5", "h", "i", "j", "k", "l", "m", "n", "1"})},
    ReadCase{"SelectedBeyondIntIsClamped",
        "a b c d e f g 99999999999999999999 h i j k l m n -99999999999999999999",
        program({"a", "b", "c", "d", "e", "f", "g", "2147483647",
            "h", "i", "j", "k", "l", "m", "n", "-2147483648"})},
    ReadCase{"ValueOfAHundredCharacters",
        LONG_VALUE + " 0.46 12.5 ul/hr Duration 30 Second 1 5ml 12.06 3 ml/min T_Volume 2 ml 0",
        program({LONG_VALUE, "0.46", "12.5", "ul/hr", "Duration", "30", "Second", "1",
            "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"})},
    ReadCase{"BinaryBytesInSixteenLines",
        "\x00\xff\n\x01\n\x7f\x80\n\n\n\n\n1\n\n\n\n\n\n\n\xfe\x00\n0\n"s,
        program({"\x00\xff"s, "\x01", "\x7f\x80", "", "", "", "", "1",
            "", "", "", "", "", "", "\xfe\x00"s, "0"})},
    ReadCase{"BinaryBytesWithoutLines", "\x00\x01\x02 \xff\xfe"s,
        program({"\x00\x01\x02"s, "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe",
            "\xff\xfe", "0", "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe",
            "\xff\xfe", "\xff\xfe", "0"})},
    ReadCase{"EmptyFileHoldsNoValue", "", std::nullopt},
    ReadCase{"BlankFileHoldsNoValue", " \t\r\n\n\v\f ", std::nullopt},
    ReadCase{"SixteenEmptyLinesHoldNoValue", std::string(16, '\n'), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct AwkwardValue {
    const char* name;
    std::string text;
};

const AwkwardValue AWKWARD_VALUES[] = {
    {.name = "Empty",            .text = ""},
    {.name = "WithBlank",        .text = "with blank"},
    {.name = "PaddedWithBlanks", .text = " \tpadded\t "},
    {.name = "HundredCharacters", .text = LONG_VALUE},
};

// Every file position of a text field: 0 to 6 for channel A, 8 to 14 for B.
const std::size_t TEXT_FIELDS[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};

class TextFieldRoundTrip
    : public ::testing::TestWithParam<std::tuple<std::size_t, AwkwardValue>> {};

TEST_P(TextFieldRoundTrip, ComesBackInPlace)
{
    const auto& [field, value] = GetParam();
    std::array<std::string, 16> values{"10ul", "0.46", "12.5", "ul/hr", "Duration", "30",
        "Second", "1", "5ml", "12.06", "3", "ml/min", "T_Volume", "2", "ml", "0"};
    values[field] = value.text;
    const ProgramFile written = program(values);

    const auto read = readProgramFile(writeProgramFile(written));

    ASSERT_TRUE(read);
    EXPECT_EQ(read->channels[0], written.channels[0]);
    EXPECT_EQ(read->channels[1], written.channels[1]);
}

INSTANTIATE_TEST_SUITE_P(Fields, TextFieldRoundTrip,
    ::testing::Combine(::testing::ValuesIn(TEXT_FIELDS), ::testing::ValuesIn(AWKWARD_VALUES)),
    [](const auto& info) {
        return "Field" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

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

    const auto read = readProgramFile(writeProgramFile(written));

    ASSERT_TRUE(read);
    EXPECT_EQ(read->channels[0].selected, GetParam().readBack);
    EXPECT_EQ(read->channels[1].selected, GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Flags, SelectedRoundTrip, ::testing::Values(
    SelectedCase{.name = "One",      .held = 1,  .readBack = 1},
    SelectedCase{.name = "Zero",     .held = 0,  .readBack = 0},
    SelectedCase{.name = "Two",      .held = 2,  .readBack = 0},
    SelectedCase{.name = "MinusOne", .held = -1, .readBack = 0},
    SelectedCase{.name = "Seven",    .held = 7,  .readBack = 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramFileRoundTrip, RemainingTimeIsNotStored)
{
    ProgramFile written = SAMPLE;
    written.channels[0].timeRemaining = "00 : 01 : 00 ";
    EXPECT_EQ(writeProgramFile(written), SAMPLE_TEXT);

    PumpChannelSettings record;
    record.timeRemaining = "00 : 02 : 00 ";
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
    records[0].syringeDiameter = "0.46\r\n1";
    records[1].selected = 2;

    const ProgramFile stored = programOf(records);

    EXPECT_EQ(stored, *readProgramFile(writeProgramFile(ProgramFile{records})));
    EXPECT_EQ(stored.channels[0].syringeDiameter, "0.46  1");
    EXPECT_EQ(stored.channels[0].timeRemaining, "");
    EXPECT_EQ(stored.channels[1].selected, 0);
}

} // namespace
