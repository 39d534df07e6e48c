/*
 * Checks readSequenceFile on JSON sequence texts. A bad text gives no sequence and its first
 * fault. A good one is unrolled into a flat list of steps, each numbered by its place and its pass
 * through any enclosing repeats. Dose steps carry the records RUN is given, with list values
 * turned into the items the console lists show, along with a plan and each channel's volume.
 * Running volumes add up from the last operator step, and the limits on steps and nesting and the
 * check for sequence text are tested too.
 */
#include "sequence_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bad_sequence_files.h"
#include "case_name.h"

namespace {

class BadSequenceFile : public ::testing::TestWithParam<BadSequence> {};

TEST_P(BadSequenceFile, IsRefusedWithItsFirstFault)
{
    const SequenceRead read = readSequenceFile(GetParam().text);
    EXPECT_FALSE(read.sequence.has_value());
    EXPECT_EQ(read.fault, GetParam().fault);
}

// CaseName() names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Faults, BadSequenceFile, ::testing::ValuesIn(BAD_SEQUENCE_FILES), CaseName());

// A sequence of every kind of step, its keys in another order than usual and
// its list values in other letter cases.
const std::string WASH_THEN_LOAD = R"({
  "steps": [
    {"dose": {"A": {"target unit": "ML", "flow rate": "1", "flow unit": "ML/MIN", "target mode": "t", "target value": "2"}}},
    {"wait": " 30 "},
    {"operator": "Put a full syringe on channel A."},
    {"steps": [
       {"dose": {"B": {"flow rate": "0.5", "flow unit": "ml/hr", "target mode": "Duration", "target value": "1", "target unit": "m"},
                 "A": {"flow rate": "60", "flow unit": "ml/hr", "target mode": "Duration", "target value": "2", "target unit": "Minute"}}},
       {"wait": "5"}],
     "repeat": "3"}
  ],
  "sequence": 1,
  "name": "Wash then load",
  "channels": {"B": {"syringe size": "5ml", "diameter": "12.06"}, "A": {"syringe size": "10M", "diameter": "14.5"}}
})";

TEST(SequenceFile, UnrollsEveryStepWithItsNumberAndPasses)
{
    const SequenceRead read = readSequenceFile(WASH_THEN_LOAD);
    ASSERT_TRUE(read.sequence) << read.fault;
    std::vector<std::string> numbers;
    for (const UnrolledStep& step : read.sequence->unrolled)
        numbers.push_back(step.number);
    // Step 4 repeats its two inner steps three times, so they appear as 4.1 and 4.2 with a pass
    // note for each round.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4.1 (pass 1 of 3)", "4.2 (pass 1 of 3)",
                                                 "4.1 (pass 2 of 3)", "4.2 (pass 2 of 3)", "4.1 (pass 3 of 3)",
                                                 "4.2 (pass 3 of 3)"}));
    EXPECT_EQ(read.sequence->name, "Wash then load");
    // 120 s of dose 1, 30 s, three times 120 s and 5 s.
    EXPECT_EQ(read.sequence->totalSeconds(), 120u + 30 + 3 * (120 + 5));
    // Only one of the listed steps is an operator step.
    EXPECT_EQ(read.sequence->operatorSteps(), 1u);
}

TEST(SequenceFile, ADoseHoldsTheRecordRunIsGivenWithTheItemsItsListsShow)
{
    const SequenceRead read = readSequenceFile(WASH_THEN_LOAD);
    ASSERT_TRUE(read.sequence) << read.fault;
    const auto& first = std::get<DoseStep>(read.sequence->unrolled[0].action);
    ASSERT_TRUE(first.channels[0]);
    EXPECT_FALSE(first.channels[1]);
    // Channel A's "10M" becomes 10ml, ML/MIN becomes ml/min, t becomes T_Volume and ML becomes ml.
    // Its 2 ml at 1 ml/min plans 120 s.
    EXPECT_EQ(first.channels[0]->record,
              (PumpChannelSettings{"10ml", "14.5", "1", "ml/min", "T_Volume", "2", "ml", "", 1}));
    EXPECT_EQ(first.channels[0]->plan.durationSeconds, 120u);
    const auto& both = std::get<DoseStep>(read.sequence->unrolled[3].action);
    ASSERT_TRUE(both.channels[1]);
    // Channel B's target unit "m" becomes Minute.
    EXPECT_EQ(both.channels[1]->record,
              (PumpChannelSettings{"5ml", "12.06", "0.5", "ml/hr", "Duration", "1", "Minute", "", 1}));
    // The step's length equals A's 120 s, not B's 60 s.
    EXPECT_EQ(both.seconds(), 120u);
    // records() marks a channel as selected only in a step that doses it: B is 1 in step 4 and 0
    // in step 1.
    EXPECT_EQ(both.records()[1].selected, 1);
    EXPECT_EQ(first.records()[1].selected, 0);
}

// Each volume is the plan's over its full duration: within the step timer's
// rounding of the nominal one. An operator step starts the sums again.
TEST(SequenceFile, RunningVolumesAddUpEachChannelSinceTheLastOperatorStep)
{
    const SequenceRead read = readSequenceFile(WASH_THEN_LOAD);
    ASSERT_TRUE(read.sequence) << read.fault;
    const auto& steps = read.sequence->unrolled;
    const auto volumeA = [&](std::size_t i) { return std::get<DoseStep>(steps[i].action).channels[0]->microlitres; };
    // 2 ml is 2000 microlitres, and up to 2 off is allowed for the step timer's rounding.
    EXPECT_NEAR(volumeA(0), 2000, 2);
    EXPECT_NEAR(volumeA(3), 2000, 2);
    // B runs at 0.5 ml/hr for 1 minute: 500 microlitres per hour divided by 60 is about 8.33.
    EXPECT_NEAR(std::get<DoseStep>(steps[3].action).channels[1]->microlitres, 500.0 / 60, 0.01);
    // Indexes 3, 5 and 7 are the three passes of step 4.1. Step 4.1 comes after the operator step,
    // so its sum starts again at one dose and then grows to two and three.
    EXPECT_EQ(steps[0].runningMicrolitres[0], volumeA(0));
    EXPECT_EQ(steps[3].runningMicrolitres[0], volumeA(3));
    EXPECT_EQ(steps[5].runningMicrolitres[0], 2 * volumeA(3));
    EXPECT_EQ(steps[7].runningMicrolitres[0], 3 * volumeA(3));
    EXPECT_EQ(steps[7].runningMicrolitres[1], 3 * std::get<DoseStep>(steps[3].action).channels[1]->microlitres);
}

TEST(SequenceFile, TenThousandStepsAndEightNestedRepeatsAreAllowed)
{
    // Eight nested repeats give a number in nine parts and one pass note for each repeat.
    const SequenceRead deep = readSequenceFile(withSteps(nestedRepeats(8)));
    ASSERT_TRUE(deep.sequence) << deep.fault;
    EXPECT_EQ(deep.sequence->unrolled.at(0).number,
              "1.1.1.1.1.1.1.1.1 (pass 1 of 1, pass 1 of 1, pass 1 of 1, pass 1 of 1, pass 1 of 1, pass 1 of 1, "
              "pass 1 of 1, pass 1 of 1)");
    // 100 passes of a repeat that itself makes 100 passes of one wait unroll to 10000 steps.
    const SequenceRead many = readSequenceFile(
        withSteps(R"({"repeat": "100", "steps": [{"repeat": "100", "steps": [{"wait": "1"}]}]})"));
    ASSERT_TRUE(many.sequence) << many.fault;
    EXPECT_EQ(many.sequence->unrolled.size(), 10000u);
}

TEST(SequenceFile, ASequenceIsTheTextThatOpensAnObject)
{
    // Only text whose first significant character opens an object counts. An array, blank text and
    // a program file do not.
    EXPECT_TRUE(isSequenceText("{}"));
    EXPECT_TRUE(isSequenceText("\xEF\xBB\xBF \r\n\t{\"sequence\": 1}"));
    EXPECT_FALSE(isSequenceText("10ml\n14.5\n"));
    EXPECT_FALSE(isSequenceText(" \n"));
    EXPECT_FALSE(isSequenceText("[{}]"));
    // A file counts by its name or by its opening text, so a .sequence.json name is enough even
    // with empty content.
    EXPECT_TRUE(isSequenceFile("wash.sequence.json", ""));
    EXPECT_TRUE(isSequenceFile("wash", " {"));
    EXPECT_FALSE(isSequenceFile("program.txt", "10ml\n"));
}

} // namespace
