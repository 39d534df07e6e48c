/*
 * Holds malformed program files, each paired with the exact one-line fault a loader must report,
 * plus two builders that keep one channel valid while the caller supplies the other. A program
 * file holds sixteen values, eight per channel, in the order syringe size, diameter, flow rate,
 * flow unit, target mode, target value, target unit and selection. Channel B's values are
 * therefore numbered 9 to 16. The table is an inline variable, so every test file that includes
 * the header shares one definition.
 */
#pragma once

#include <string>

// Program files that must not load, each with the line that says why. Shared by
// the reader's, LOAD's and pump-run's tests, which must all give the same line.
struct BadProgramFile {
    // name labels the case, bytes is the whole file as read, and fault is the exact text expected.
    const char* name;
    std::string bytes;
    std::string fault;
};

// Sixteen values with channel A's eight replaced.
inline std::string withChannelA(const std::string& channelA)
{
    // The argument must end in a separator itself, since it is joined straight to channel B's
    // first value.
    return channelA + "10ul\n14.5\n2\nul/hr\nDuration\n3\nSecond\n0\n";
}

// Sixteen values with channel B's eight replaced.
inline std::string withChannelB(const std::string& channelB)
{
    // The fixed channel A block ends in a newline, so the argument begins at value 9.
    return "10ml\n14.5\n100\nul/min\nDuration\n2\nSecond\n1\n" + channelB;
}

// Blanks separate values as line breaks do: SeventeenValues puts channel A on one line and counts
// 17, and FirstFaultInFileOrder holds all sixteen on one line. Whitespace-only files count 0
// values, yet in the Empty rows a blank line among fifteen others is reported as an empty value.
// Numbers must be plain decimal text, and a Duration count must be whole. The allowed target units
// follow the target mode. FirstFaultInFileOrder has faults at values 3, 4, 9 and 16; only value 3
// is reported.
inline const BadProgramFile BAD_PROGRAM_FILES[] = {
    {.name = "Empty", .bytes = "", .fault = "The file holds 0 values, not 16."},
    {.name = "Blank", .bytes = " \r\n\t\n\n", .fault = "The file holds 0 values, not 16."},
    {.name = "SixteenEmptyLines", .bytes = std::string(16, '\n'), .fault = "The file holds 0 values, not 16."},
    {.name = "OnlyChannelA", .bytes = "10ml\n14.5\n100\nul/min\nDuration\n2\nSecond\n1\n",
        .fault = "The file holds 8 values, not 16."},
    {.name = "SeventeenValues", .bytes = withChannelA("10ml 14.5 100 ul/min Duration 2 Second 1 ") + "1\n",
        .fault = "The file holds 17 values, not 16."},
    {.name = "UnknownSyringe", .bytes = withChannelB("15ml\n14.5\n2\nul/hr\nDuration\n3\nSecond\n0\n"),
        .fault = "Value 9, the syringe size of Syringe Pump B: \"15ml\" is not one of 10ul, 25ul, 50ul, "
                 "100ul, 250ul, 500ul, 1ml, 2.5ml, 3ml, 5ml, 10ml, 20ml, 30ml, 50ml, 60ml, 100ml, 140ml."},
    {.name = "DiameterHexadecimal", .bytes = withChannelB("10ul\n0x10\n2\nul/hr\nDuration\n3\nSecond\n0\n"),
        .fault = "Value 10, the diameter of Syringe Pump B: \"0x10\" is not a number."},
    {.name = "FlowRateWithALetter", .bytes = withChannelA("10ml\n14.5\n6o\nul/min\nDuration\n2\nSecond\n1\n"),
        .fault = "Value 3, the flow rate of Syringe Pump A: \"6o\" is not a number."},
    {.name = "FlowRateWithADecimalComma", .bytes = withChannelA("10ml\n14.5\n1,5\nul/min\nDuration\n2\nSecond\n1\n"),
        .fault = "Value 3, the flow rate of Syringe Pump A: \"1,5\" is not a number."},
    {.name = "FlowRateInfinite", .bytes = withChannelA("10ml\n14.5\ninf\nul/min\nDuration\n2\nSecond\n1\n"),
        .fault = "Value 3, the flow rate of Syringe Pump A: \"inf\" is not a number."},
    {.name = "FlowUnitUnknown", .bytes = withChannelA("10ml\n14.5\n100\nbanana\nDuration\n2\nSecond\n1\n"),
        .fault = "Value 4, the flow unit of Syringe Pump A: \"banana\" is not one of ul/hr, ul/min, ml/hr, ml/min."},
    {.name = "FlowUnitEmpty", .bytes = withChannelA("10ml\n14.5\n100\n\nDuration\n2\nSecond\n1\n"),
        .fault = "Value 4, the flow unit of Syringe Pump A: \"\" is not one of ul/hr, ul/min, ml/hr, ml/min."},
    {.name = "TargetModeUnknown", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nVolume\n2\nml\n1\n"),
        .fault = "Value 5, the target mode of Syringe Pump A: \"Volume\" is not one of Duration, T_Volume."},
    {.name = "TargetModeEmpty", .bytes = withChannelA("10ml\n14.5\n100\nul/min\n\n2\nml\n1\n"),
        .fault = "Value 5, the target mode of Syringe Pump A: \"\" is not one of Duration, T_Volume."},
    {.name = "DurationWithAFraction", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nDuration\n1.5\nMinute\n1\n"),
        .fault = "Value 6, the target value of Syringe Pump A: \"1.5\" is not a whole number."},
    {.name = "DurationAWord", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nDuration\nten\nMinute\n1\n"),
        .fault = "Value 6, the target value of Syringe Pump A: \"ten\" is not a number."},
    {.name = "VolumeWithBlankInside", .bytes = withChannelB("10ul\n1\n2\nul/hr\nT_Volume\n1 5\nul\n1\n"),
        .fault = "Value 14, the target value of Syringe Pump B: \"1 5\" is not a number."},
    {.name = "DurationUnitUnknown", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nDuration\n2\nSekunde\n1\n"),
        .fault = "Value 7, the target unit of Syringe Pump A: \"Sekunde\" is not one of Second, Minute, Hour."},
    {.name = "DurationUnitForAVolume", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nT_Volume\n2\nMinute\n1\n"),
        .fault = "Value 7, the target unit of Syringe Pump A: \"Minute\" is not one of ul, ml."},
    {.name = "VolumeUnitForADuration", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nDuration\n2\nml\n1\n"),
        .fault = "Value 7, the target unit of Syringe Pump A: \"ml\" is not one of Second, Minute, Hour."},
    {.name = "TargetUnitEmpty", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nT_Volume\n2\n\n1\n"),
        .fault = "Value 7, the target unit of Syringe Pump A: \"\" is not one of ul, ml."},
    {.name = "SelectionTwo", .bytes = withChannelA("10ml\n14.5\n100\nul/min\nDuration\n2\nSecond\n2\n"),
        .fault = "Value 8, the selection of Syringe Pump A: \"2\" is not 0 or 1."},
    {.name = "SelectionAWord", .bytes = withChannelB("10ul\n1\n2\nul/hr\nDuration\n3\nSecond\nx\n"),
        .fault = "Value 16, the selection of Syringe Pump B: \"x\" is not 0 or 1."},
    {.name = "SelectionEmpty", .bytes = withChannelB("10ul\n1\n2\nul/hr\nDuration\n3\nSecond\n\n"),
        .fault = "Value 16, the selection of Syringe Pump B: \"\" is not 0 or 1."},
    {.name = "FirstFaultInFileOrder", .bytes = "10ml 14.5 6o banana Duration 2 Second 1 15ml 1 1 ul/hr Duration 1 Hour 7",
        .fault = "Value 3, the flow rate of Syringe Pump A: \"6o\" is not a number."},
};
