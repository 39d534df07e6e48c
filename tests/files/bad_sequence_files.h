/*
 * Gathers JSON sequence texts that every runner must refuse, each with its exact fault, plus
 * builders that drop a fragment into an otherwise valid sequence so the fragment alone can fail.
 * The rows run from JSON syntax and size limits, through the version and top-level members, the
 * channels, the shape of each step and the values of a dose. They end with the run checks on a
 * dose, the unrolled step count, and the syringe capacity counted over the steps a run takes. A
 * fault inside a repeat is placed by a dotted step path, and a capacity fault also names the pass
 * of each enclosing repeat.
 */
#pragma once

// Sequence files that must not run, each with the fault that says why. Shared
// by the reader's tests and those of every place that runs a sequence (the
// console's box, pump-run, the control socket), which must all give it.
#include <string>
#include <vector>

// The fault is matched whole, figures included. In OverfillInMicrolitres, channel B's 1ml syringe
// takes 100 ul/min for 6 minutes, 600 ul a pass, so pass 2 reaches 1200 ul, and the amount is
// given in ul.
struct BadSequence {
    const char* name;
    std::string text;
    std::string fault;
};

// A sequence with channel A (a 10ml syringe) and these steps.
inline std::string withSteps(const std::string& steps)
{
    // Channel A must be named because a dose may use only channels listed under "channels", as
    // ChannelNotNamed shows. Its 10ml syringe is the capacity the overfill rows run against.
    // OverfillAcrossARepeat adds 3 ml a pass: 9 ml after pass 3 fits, and 12 ml at pass 4 does
    // not. In OverfillSinceTheOperatorStep the operator step restarts the count, so the first 3 ml
    // no longer counts. The inner three passes reach 9 ml, and the next dose, pass 2 of 2 and pass
    // 1 of 3, reaches 12 ml, with the outer pass named first.
    return R"({"sequence": 1, "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}}, "steps": [)" + steps
        + "]}";
}

inline std::string withChannels(const std::string& channels)
{
    // One valid wait follows, so only the channels given can fail. Every channel's members are
    // checked before any value: in MembersBeforeValues, channel A's "9ml" is not a catalogue size,
    // yet B's missing diameter is reported. The channels are checked before the steps wherever
    // they stand, as the invalid wait "0" in ChannelsAfterSteps shows.
    return R"({"sequence": 1, "channels": )" + channels + R"(, "steps": [{"wait": "1"}]})";
}

// A dose of channel A with these values.
inline std::string doseA(const std::string& values)
{
    // values goes in bare, so it must be "name": "text" pairs joined by commas, without braces.
    return R"({"dose": {"A": {)" + values + "}}}";
}

// Channel A, target mode T_Volume: `ml` millilitres at `rate` ml/min.
inline std::string volumeDose(const std::string& rate, const std::string& ml)
{
    // With ml at rate ml/min, the dose lasts ml / rate minutes, so 2 ml at 1 ml/min takes 2
    // minutes. VolumeTakesOver18Hours asks 2 ml at 0.001 ml/min, 2000 minutes or about 33 hours.
    // VolumeInUnderHalfASecond asks 0.01 ml at 10 ml/min, 0.001 minutes or 0.06 s. Both get the
    // same message, which names both ends of the 1 second to 18 hours range.
    return doseA(R"("flow rate": ")" + rate
                 + R"(", "flow unit": "ml/min", "target mode": "T_Volume", "target value": ")" + ml
                 + R"(", "target unit": "ml")");
}

// A wait inside this many repeats, one inside the other.
inline std::string nestedRepeats(int repeats)
{
    // Each pass wraps the last result in a one-pass repeat, so nestedRepeats(9) leaves the wait
    // under nine repeats. The ninth, the first past the depth of 8, is step 1.1.1.1.1.1.1.1.1.
    // Depth and unrolled size are separate limits: RepeatBomb's three nested 1000s unroll to
    // 1000000000 steps. OneStepTooMany's wait plus 100 × 100 waits is 10001 steps, one past 10000.
    std::string step = R"({"wait": "1"})";
    for (int i = 0; i < repeats; ++i)
        step = R"({"repeat": "1", "steps": [)" + step + "]}";
    return step;
}

// "\"k0\":0,\"k1\":0,..." with this many members.
inline std::string manyMembers(int count)
{
    // Names run from k0 to k(count − 1), so manyMembers(65) makes 65 members, one past the limit
    // of 64. In ObjectOfManyMembers the object opens at column 25. Ten one-digit members of 6
    // characters with nine commas, then 54 more of 7 characters each after a comma, end at column
    // 526. Column 532 is therefore the closing quote of the 65th name, "k64".
    std::string members;
    for (int i = 0; i < count; ++i)
        members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return members;
}

// "1,2,...,N".
inline std::string numbersUpTo(int last)
{
    // Starting with "1" and putting a comma before each later number leaves no trailing comma.
    // LongValueIsCut shows a non-text value as compact JSON cut short: the list of forty is cut
    // after 57 characters, "[1,2," up to "22", and three dots are added. StepsNotAList likewise
    // shows {"wait":"1"} without blanks, and QuotesInAText shows its text re-escaped.
    std::string numbers = "1";
    for (int i = 2; i <= last; ++i)
        numbers += "," + std::to_string(i);
    return numbers;
}

// A dose that passes every check, 2 ml at 1 ml/min. It comes before the zero-rate dose so that
// ZeroFlowRate's fault lands on step 2. Alone, it makes EmptyDiameter fail only on the empty
// diameter, which the channel checks let through and the run check refuses at step 1. Five passes
// of this same dose make NominallyFullIsOverByTheStepTimer's 10 ml.
inline const std::string GOOD_DOSE = volumeDose("1", "2");

// Positions count characters from 1 and mark where reading stopped. In MemberTwice column 26, and
// in DoseValueTwice column 31, are the closing quote of the repeated name. In TooDeep the first
// bracket is at column 22, so column 85 is the 64th bracket, which opens a 65th level counting the
// outer object. In NotUtf8, column 26 is the byte right after the opening quote.
inline const std::vector<BadSequence> BAD_SEQUENCE_FILES = {
    // Not JSON: the library's words, the place in characters.
    {"CutShort", "{\"sequence\": 1,\n", "Line 2, column 1: syntax error while parsing object key - unexpected end of input; expected string literal"},
    {"ColumnsCountCharacters", "{\"sequence\": 1,\n \"name\": \"Sp\xC3\xBClen\" x}",
     "Line 2, column 19: syntax error while parsing object - invalid literal; last read: '\"Sp\xC3\xBClen\" x'; expected '}'"},
    {"Empty", "", "Line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"NotUtf8", "{\"sequence\": 1, \"name\": \"\xFF\"}", "Line 1, column 26: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xFF'"},
    {"NumberOverflow", withSteps(R"({"wait": 1e999})"), "Line 1, column 106: number overflow parsing '1e999'"},
    // A member is never picked from two of the same name.
    {"MemberTwice", R"({"sequence": 1, "sequence": 1})", "Line 1, column 26: this object already has a member \"sequence\"."},
    {"DoseValueTwice", "{\"sequence\": 1,\n \"steps\": [{\"wait\": \"1\", \"wait\": \"2\"}]}",
     "Line 2, column 31: this object already has a member \"wait\"."},
    {"TooDeep", R"({"sequence":1,"name":)" + std::string(70, '[') + std::string(70, ']') + "}",
     "Line 1, column 85: the JSON nests deeper than 64 levels."},

    // The library takes each member's name in time of the object's size: one
    // huge object is refused early instead of taking minutes.
    {"ObjectOfManyMembers", R"({"sequence": 1, "name": {)" + manyMembers(65) + "}}",
     "Line 1, column 532: this object has more than 64 members."},

    {"NoVersion", R"({"steps": [{"wait": "1"}]})", "This is not a sequence of version 1."},
    {"VersionAsText", R"({"sequence": "1", "steps": [{"wait": "1"}]})", "This is not a sequence of version 1."},
    {"VersionTwo", R"({"sequence": 2, "steps": [{"wait": "1"}]})", "This is not a sequence of version 1."},
    {"NotAnObject", R"([{"sequence": 1}])", "This is not a sequence of version 1."},
    {"UnknownMember", R"({"sequence": 1, "stpes": []})",
     "\"stpes\" is not a member of a sequence: sequence, name, channels, steps."},
    {"NameNotText", R"({"sequence": 1, "name": 5, "steps": [{"wait": "1"}]})",
     "The name of the sequence: 5 is not a text in quotes."},
    // A whole list where a text belongs is shown cut short.
    {"LongValueIsCut", R"({"sequence": 1, "name": [)" + numbersUpTo(40) + "]}",
     "The name of the sequence: [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22... is not a text in quotes."},

    {"ChannelsNotAnObject", withChannels("[]"), "The channels: [] is not an object in braces."},
    {"UnknownChannel", withChannels(R"({"C": {}})"), "\"C\" is not a channel: A or B."},
    {"ChannelNotAnObject", withChannels(R"({"A": "10ml"})"), "Channel A: \"10ml\" is not an object in braces."},
    {"UnknownChannelMember", withChannels(R"({"A": {"syringe size": "10ml", "diameter": "14.5", "flow rate": "1"}})"),
     "Channel A: \"flow rate\" is not a member: syringe size, diameter."},
    {"NoDiameter", withChannels(R"({"A": {"syringe size": "10ml"}})"), "Channel A has no \"diameter\"."},
    {"NoSyringeSize", withChannels(R"({"A": {"diameter": "14.5"}})"), "Channel A has no \"syringe size\"."},
    // Every channel's members come before any channel's values.
    {"MembersBeforeValues", withChannels(R"({"A": {"syringe size": "9ml", "diameter": "14.5"}, "B": {"syringe size": "1ml"}})"),
     "Channel B has no \"diameter\"."},
    {"EmptySyringeSize", withChannels(R"({"B": {"syringe size": "", "diameter": "14.5"}})"),
     "The channels' syringe size of Syringe Pump B: \"\" is not one of 10ul, 25ul, 50ul, 100ul, 250ul, 500ul, 1ml, "
     "2.5ml, 3ml, 5ml, 10ml, 20ml, 30ml, 50ml, 60ml, 100ml, 140ml."},
    {"DiameterNotANumber", withChannels(R"({"A": {"syringe size": "10ml", "diameter": "6o"}})"),
     "The channels' diameter of Syringe Pump A: \"6o\" is not a number."},
    {"DiameterNotText", withChannels(R"({"A": {"syringe size": "10ml", "diameter": 14.5}})"),
     "The channels' diameter of Syringe Pump A: 14.5 is not a text in quotes."},
    // The channels are checked before the steps that use them.
    {"ChannelsAfterSteps", R"({"sequence": 1, "steps": [{"wait": "0"}], "channels": {"A": {"syringe size": "10ml"}}})",
     "Channel A has no \"diameter\"."},

    {"NoSteps", R"({"sequence": 1})", "The sequence has no steps."},
    {"EmptySteps", R"({"sequence": 1, "steps": []})", "The sequence has no steps."},
    {"StepsNotAList", R"({"sequence": 1, "steps": {"wait": "1"}})",
     "The steps of the sequence: {\"wait\":\"1\"} is not a list in brackets."},
    {"StepNotAnObject", withSteps(R"({"wait": "1"}, "wait")"), "Step 2: \"wait\" is not an object in braces."},
    {"UnknownStep", withSteps(R"({"pause": "1"})"), "Step 1: \"pause\" is not a step: dose, wait, operator or repeat."},
    {"NoKind", withSteps("{}"), "Step 1: a step holds one of dose, wait, operator or repeat."},
    {"TwoKinds", withSteps(R"({"wait": "1", "operator": "Go on."})"),
     "Step 1: a step holds one of dose, wait, operator or repeat, not both \"wait\" and \"operator\"."},
    {"StepsBesideAWait", withSteps(R"({"wait": "1", "steps": []})"), "Step 1: \"steps\" stands only beside \"repeat\"."},

    {"DoseNotAnObject", withSteps(R"({"dose": ["A"]})"), "Step 1, the dose: [\"A\"] is not an object in braces."},
    {"DoseOfUnknownChannel", withSteps(R"({"dose": {"a": {}}})"), "Step 1: \"a\" is not a channel: A or B."},
    {"DoseChannelNotAnObject", withSteps(R"({"dose": {"A": null}})"),
     "Step 1, the dose of Syringe Pump A: null is not an object in braces."},
    {"UnknownDoseValue", withSteps(doseA(R"("selection": "1")")),
     "Step 1: \"selection\" is not a value of a dose: flow rate, flow unit, target mode, target value, target unit."},
    {"MissingDoseValues", withSteps(doseA(R"("flow unit": "ml/min", "target mode": "T_Volume")")),
     "Step 1: the dose of Syringe Pump A has no \"flow rate\"."},
    {"ChannelNotNamed", withSteps(R"({"wait": "1"}, {"dose": {"B": {"flow rate": "1", "flow unit": "ml/min",
        "target mode": "T_Volume", "target value": "2", "target unit": "ml"}}})"),
     "Step 2: Syringe Pump B is not named under \"channels\"."},
    {"DoseOfNoChannel", withSteps(R"({"dose": {}})"), "Step 1: a dose names no channel."},

    {"FlowUnitNotAnItem", withSteps(doseA(R"("flow rate": "1", "flow unit": "l/min", "target mode": "T_Volume",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the flow unit of Syringe Pump A: \"l/min\" is not one of ul/hr, ul/min, ml/hr, ml/min."},
    {"FlowRateNotANumber", withSteps(doseA(R"("flow rate": "ten", "flow unit": "ml/min", "target mode": "T_Volume",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the flow rate of Syringe Pump A: \"ten\" is not a number."},
    {"CountNotWhole", withSteps(doseA(R"("flow rate": "1", "flow unit": "ml/min", "target mode": "Duration",
        "target value": "1.5", "target unit": "Minute")")),
     "Step 1, the target value of Syringe Pump A: \"1.5\" is not a whole number."},
    {"UnitOfTheOtherMode", withSteps(doseA(R"("flow rate": "1", "flow unit": "ml/min", "target mode": "Duration",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the target unit of Syringe Pump A: \"ml\" is not one of Second, Minute, Hour."},
    {"EmptyTargetMode", withSteps(doseA(R"("flow rate": "1", "flow unit": "ml/min", "target mode": "",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the target mode of Syringe Pump A: \"\" is not one of Duration, T_Volume."},
    {"ValueNotText", withSteps(doseA(R"("flow rate": 1, "flow unit": "ml/min", "target mode": "T_Volume",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the flow rate of Syringe Pump A: 1 is not a text in quotes."},
    {"QuotesInAText", withSteps(doseA(R"("flow rate": "1\"\n", "flow unit": "ml/min", "target mode": "T_Volume",
        "target value": "2", "target unit": "ml")")),
     "Step 1, the flow rate of Syringe Pump A: \"1\\\"\\n\" is not a number."},

    // RUN's own refusal for the step's values.
    {"ZeroFlowRate", withSteps(GOOD_DOSE + ", " + volumeDose("0", "2")),
     "Step 2: Please Enter the Valuable Parameters Of Syringe Pump A"},
    {"EmptyDiameter", R"({"sequence": 1, "channels": {"A": {"syringe size": "10ml", "diameter": ""}}, "steps": [)"
        + GOOD_DOSE + "]}",
     "Step 1: Please Enter the Valuable Parameters Of Syringe Pump A"},
    {"FlowRateTooHigh", withSteps(volumeDose("100000", "2")),
     "Step 1: The flow rate of Syringe Pump A is too high for this syringe diameter: the pump's fastest is 3.526e+04 ml/min."},
    {"FlowRateTooLow", withSteps(volumeDose("0.0001", "2")),
     "Step 1: The flow rate of Syringe Pump A is too low for this syringe diameter: the pump's slowest is 0.0002628 ml/min."},
    {"VolumeTakesOver18Hours", withSteps(volumeDose("0.001", "2")),
     "Step 1: Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours"},
    {"DurationOver18Hours", withSteps(doseA(R"("flow rate": "100", "flow unit": "ul/hr", "target mode": "Duration",
        "target value": "19", "target unit": "Hour")")),
     "Step 1: Please Enter the SPA Duration Between 1 Second To 18 Hours"},
    {"VolumeInUnderHalfASecond", withSteps(volumeDose("10", "0.01")),
     "Step 1: Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours"},

    {"WaitOfZero", withSteps(R"({"wait": "0"})"), "Step 1: the wait \"0\" is not a whole number of seconds from 1 to 86400."},
    {"WaitTooLong", withSteps(R"({"wait": "86401"})"), "Step 1: the wait \"86401\" is not a whole number of seconds from 1 to 86400."},
    {"WaitWithFraction", withSteps(R"({"wait": "1.5"})"), "Step 1: the wait \"1.5\" is not a whole number of seconds from 1 to 86400."},
    {"WaitBeyondInt", withSteps(R"({"wait": "99999999999999999999"})"),
     "Step 1: the wait \"99999999999999999999\" is not a whole number of seconds from 1 to 86400."},
    {"WaitNotText", withSteps(R"({"wait": 30})"), "Step 1, the wait: 30 is not a text in quotes."},
    {"OperatorEmpty", withSteps(R"({"operator": " "})"), "Step 1: the operator text is empty."},
    {"OperatorNotText", withSteps(R"({"operator": true})"), "Step 1, the operator text: true is not a text in quotes."},
    {"RepeatCountZero", withSteps(R"({"repeat": "0", "steps": [{"wait": "1"}]})"),
     "Step 1: the repeat count \"0\" is not a whole number from 1 to 1000."},
    {"RepeatCountTooHigh", withSteps(R"({"repeat": "1001", "steps": [{"wait": "1"}]})"),
     "Step 1: the repeat count \"1001\" is not a whole number from 1 to 1000."},
    {"RepeatCountNotText", withSteps(R"({"repeat": 3, "steps": [{"wait": "1"}]})"),
     "Step 1, the repeat count: 3 is not a text in quotes."},
    {"RepeatWithoutSteps", withSteps(R"({"repeat": "3"})"), "Step 1: a repeat has no steps."},
    {"RepeatOfNoSteps", withSteps(R"({"repeat": "3", "steps": []})"), "Step 1: a repeat has no steps."},
    {"RepeatStepsNotAList", withSteps(R"({"repeat": "3", "steps": {}})"),
     "Step 1, the steps of the repeat: {} is not a list in brackets."},
    {"InnerStepNumbers", withSteps(R"({"wait": "1"}, {"repeat": "2", "steps": [{"wait": "1"}, {"wait": "x"}]})"),
     "Step 2.2: the wait \"x\" is not a whole number of seconds from 1 to 86400."},

    {"NineNestedRepeats", withSteps(nestedRepeats(9)),
     "Step 1.1.1.1.1.1.1.1.1: repeats nest deeper than 8."},
    {"RepeatBomb", withSteps(R"({"repeat": "1000", "steps": [{"repeat": "1000", "steps": [{"repeat": "1000",
        "steps": [{"wait": "1"}]}]}]})"),
     "The sequence unrolls to more than 10000 steps."},
    {"OneStepTooMany", withSteps(R"({"wait": "1"}, {"repeat": "100", "steps": [{"repeat": "100", "steps": [{"wait": "1"}]}]})"),
     "The sequence unrolls to more than 10000 steps."},

    // The capacity, over the steps a run takes.
    {"OverfillAcrossARepeat", withSteps(R"({"repeat": "4", "steps": [)" + volumeDose("1", "3") + "]}"),
     "Step 1.1 (pass 4 of 4): channel A would deliver 12 ml since the sequence began, more than its 10ml syringe holds."},
    {"OverfillSinceTheOperatorStep",
     withSteps(volumeDose("1", "3") + R"(, {"operator": "Refill A."}, {"repeat": "2", "steps": [{"repeat": "3", "steps": [)"
               + volumeDose("1", "3") + "]}]}"),
     "Step 3.1.1 (pass 2 of 2, pass 1 of 3): channel A would deliver 12 ml since step 2, the last operator step, "
     "more than its 10ml syringe holds."},
    // Five doses of 2 ml fill the 10ml syringe by their nominal volumes, but
    // the pump steps a little faster than asked at this rate (its timer count
    // is rounded down): 10.0002 ml is more than the syringe holds.
    {"NominallyFullIsOverByTheStepTimer", withSteps(R"({"repeat": "5", "steps": [)" + volumeDose("1", "2") + "]}"),
     "Step 1.1 (pass 5 of 5): channel A would deliver 10 ml since the sequence began, more than its 10ml syringe holds."},
    {"OverfillInMicrolitres",
     R"({"sequence": 1, "channels": {"B": {"syringe size": "1ml", "diameter": "4.7"}}, "steps": [{"repeat": "2",
        "steps": [{"dose": {"B": {"flow rate": "100", "flow unit": "ul/min", "target mode": "Duration",
        "target value": "6", "target unit": "Minute"}}}]}]})",
     "Step 1.1 (pass 2 of 2): channel B would deliver 1200 ul since the sequence began, more than its 1ml syringe holds."},
};

