/*
 * Checks how outcomeOf classifies the messages a run showed and which exit status exitStatus gives
 * each outcome. The cases fix the precedence: a stop outranks a far limit and a far limit outranks
 * completion whatever order the messages came in. An empty list gives Ended, while a missing
 * connection and an unconfirmed stop get their own statuses, 3 and 4.
 */
#include "run_outcome.h"

#include <gtest/gtest.h>

namespace {

// One list of shown messages with the outcome and process exit status it must give.
struct OutcomeCase {
    std::string name;
    std::vector<std::string> messages;
    RunOutcome outcome;
    int exitStatus;
};

class RunOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcomeTest, FromTheMessagesShown)
{
    const OutcomeCase& c = GetParam();
    EXPECT_EQ(outcomeOf(c.messages), c.outcome);
    // The exit status is taken from the outcome the function itself produced, so a wrong outcome
    // can fail both checks.
    EXPECT_EQ(exitStatus(outcomeOf(c.messages)), c.exitStatus);
}

const OutcomeCase cases[] = {
    {"OneChannelCompleted", {"SyringePumpA Program Completed"}, RunOutcome::Completed, 0},
    {"BothCompleted", {"Program Completed"}, RunOutcome::Completed, 0},
    {"FarLimit", {"SyringePumpB Far Limit Reached"}, RunOutcome::FarLimit, 1},
    {"FarLimitOnOneCompletedOnTheOther", {"SyringePumpB Far Limit Reached", "SyringePumpA Program Completed"},
     RunOutcome::FarLimit, 1},
    {"Stopped", {"Program Terminated"}, RunOutcome::Stopped, 1},
    {"StoppedAfterAFarLimit", {"Program Terminated", "Both SyringePumps are Far Limit Reached"}, RunOutcome::Stopped, 1},
    {"EndedWithoutAnyEvent", {}, RunOutcome::Ended, 1},
    {"NotConnected", {"Device not connected"}, RunOutcome::NotConnected, 3},
    {"StopNotConfirmed", {"The pump did not confirm the stop. Check the pump before going on."},
     RunOutcome::StopNotConfirmed, 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunOutcomeTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

} // namespace
