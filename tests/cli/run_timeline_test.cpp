/*
 * Checks that RunTimeline keeps status changes and shown messages in one events list in call
 * order, while messages() returns only the message texts. at() sets only the steady clock and
 * leaves the wall time at its epoch, since no timestamp is read here.
 */
#include "run_timeline.h"

#include <gtest/gtest.h>


namespace {

using namespace std::chrono;

RunMoment at(int milliseconds)
{
    return {steady_clock::time_point(std::chrono::milliseconds(milliseconds)), system_clock::time_point{}};
}

TEST(RunTimelineEvents, KeepsStatusesAndMessagesInOrder)
{
    RunTimeline timeline;
    timeline.statusChanged(Channel::B, "Program Terminated", at(1));
    timeline.messageShown("Program Terminated", at(2));
    timeline.messageShown("SyringePumpA Far Limit Reached", at(3));
    ASSERT_EQ(timeline.events().size(), 3u);
    EXPECT_EQ(timeline.events()[0].channel, Channel::B);
    EXPECT_EQ(timeline.messages(), (std::vector<std::string>{"Program Terminated", "SyringePumpA Far Limit Reached"}));
}

} // namespace
