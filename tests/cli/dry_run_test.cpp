#include "dry_run.h"

#include <gtest/gtest.h>

#include "dosing_state.h"

TEST(DryRunTest, PrintsPlansAndTheBytesUpToTheStart)
{
    DosingState state;
    state.record(Channel::A) = {"10ml", "14.5", "100", "ul/min", "Duration", "2", "Second", "00 : 00 : 02", 0};
    state.record(Channel::B) = {"10ml", "14.5", "100", "ul/min", "Duration", "36", "Second", "00 : 00 : 36", 1};
    state.plan(Channel::B) = {500, 8, 36};
    EXPECT_EQ(dryRunText(state),
              "Channel A: not selected\n"
              "Channel B: step value 176343, timer count 500, prescaler 8, duration 36 s (00 : 00 : 36)\n"
              "Bytes to send (hexadecimal):\n"
              "  05                            probe\n"
              "  28 01 F4 00 00 0E 10 00 08    channel B: select, count, hundredths, prescaler\n"
              "  0F                            start\n"
              "  14                            stop, only on Ctrl-C\n");
}
