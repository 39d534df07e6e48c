/*
 * Checks the dry-run text built from a DosingState. For each channel, it shows the settings as
 * read, then the plan's timing and volume with its rounding, then the bytes that would be sent.
 */
#include "dry_run.h"

#include <gtest/gtest.h>

#include "dosing_state.h"
#include "run_plan.h"

namespace {

TEST(DryRunTest, PrintsWhatAPersonChecksThenThePlansAndTheBytesUpToTheStart)
{
    DosingState state;
    // Channel A has selected 0 and so prints "not selected". Channel B's " 14.5" and "100 " carry
    // spaces that the expected text no longer shows.
    state.record(Channel::A) = {"10ml", "14.5", "100", "ul/min", "Duration", "2", "Second", "00 : 00 : 02", 0};
    state.record(Channel::B) = {"10ml", " 14.5", "100 ", "ul/min", "Duration", "36", "Second", "00 : 00 : 36", 1};
    const StepTimerSetting step = stepTimerSetting(state.record(Channel::B));
    // The third plan value is the run time in seconds. Its 36 s is 3600 hundredths, or hex 0E 10;
    // the count 22043 is hex 561B; and prescaler 8 shows as 00 08. The volume is 100 ul/min for 36
    // s, or 60 ul, times the 0.999993 step ratio, which gives 59.9996.
    state.plan(Channel::B) = {step.timerCount, step.prescaler, 36};
    EXPECT_EQ(dryRunText(state),
              "Channel A: not selected\n"
              "Channel B:\n"
              "  syringe 10ml, diameter 14.5 mm\n"
              "  flow rate 100 ul/min\n"
              "  target 36 Second (Duration)\n"
              "  duration 36 s (00 : 00 : 36)\n"
              "  volume over the full duration 59.9996 ul (0.0599996 ml)\n"
              "  step value 176343, timer count 22043, prescaler 8: the pump steps at 0.999993 x the flow rate\n"
              "Bytes to send (hexadecimal):\n"
              "  05                            probe\n"
              "  28 56 1B 00 00 0E 10 00 08    channel B: select, count, hundredths, prescaler\n"
              "  0F                            start\n"
              "  14                            stop, only on Ctrl-C\n");
}

// The volume follows the plan's own rounding: 2 ml in T_Volume at 60 ml/hr is
// 120 s, and the count the pump is sent makes it step a little slower or faster.
TEST(DryRunTest, AVolumeTargetShowsItsUnitAndThePlannedVolume)
{
    DosingState state;
    state.record(Channel::A) = {"10ml", "14.5", "60", "ml/hr", "T_Volume", "2", "ml", "00 : 02 : 00", 1};
    state.record(Channel::B).selected = 0;
    const StepTimerSetting step = stepTimerSetting(state.record(Channel::A));
    // 2 ml at 60 ml/hr takes 2/60 h, which is 120 s. The step rounding here runs slightly fast, so
    // the volume is 2000.03 ul.
    state.plan(Channel::A) = {step.timerCount, step.prescaler, 120};
    const std::string text = dryRunText(state);
    EXPECT_NE(text.find("  target 2 ml (T_Volume)\n  duration 120 s (00 : 02 : 00)\n"
                        "  volume over the full duration 2000.03 ul (2.00003 ml)\n"), std::string::npos) << text;
}

} // namespace
