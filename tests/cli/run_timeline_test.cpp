#include "run_timeline.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono;

RunMoment at(int milliseconds)
{
    return {steady_clock::time_point(std::chrono::milliseconds(milliseconds)), system_clock::time_point{}};
}

struct Expected {
    int from = 0;
    int to = 0;
    bool lowerBound = false;
};

struct TimelineCase {
    std::string name;
    std::function<void(RunTimeline&)> run;  // what the run job reported, as it reports it
    std::optional<Expected> a;
    std::optional<Expected> b;
};

class RunTimelineTest : public testing::TestWithParam<TimelineCase> {};

void expectSpan(const std::optional<RunTimeline::Span>& span, const std::optional<Expected>& expected)
{
    ASSERT_EQ(span.has_value(), expected.has_value());
    if (!span)
        return;
    EXPECT_EQ(span->from.steady.time_since_epoch(), milliseconds(expected->from));
    EXPECT_EQ(span->to.steady.time_since_epoch(), milliseconds(expected->to));
    EXPECT_EQ(span->lowerBound, expected->lowerBound);
}

TEST_P(RunTimelineTest, MovingSpans)
{
    RunTimeline timeline;
    GetParam().run(timeline);
    expectSpan(timeline.moving(Channel::A), GetParam().a);
    expectSpan(timeline.moving(Channel::B), GetParam().b);
}

void started(RunTimeline& t, bool a, bool b)
{
    if (a)
        t.statusChanged(Channel::A, "Moving Forward", at(5));
    if (b)
        t.statusChanged(Channel::B, "Moving Forward", at(6));
    if (a)
        t.timerStarted(Channel::A, at(10));
    if (b)
        t.timerStarted(Channel::B, at(10));
}

void loopEnded(RunTimeline& t, int ms)
{
    t.timerStopped(Channel::A, at(ms));
    t.timerStopped(Channel::B, at(ms));
}

const TimelineCase cases[] = {
    {"CompletionEndsEachChannel",
     [](RunTimeline& t) {
         started(t, true, true);
         t.statusChanged(Channel::B, "Program Completed", at(1010));
         t.statusChanged(Channel::A, "Program Completed", at(2010));
         loopEnded(t, 2011);
         t.statusChanged(Channel::B, "Program Completed", at(2012));
         t.statusChanged(Channel::A, "Program Completed", at(2012));
         t.messageShown("Program Completed", at(2013));
     },
     Expected{10, 2010}, Expected{10, 1010}},
    {"FarLimitThenRunEnd",
     [](RunTimeline& t) {
         started(t, true, false);
         t.statusChanged(Channel::A, "Far Limit Reached", at(700));
         t.timerStopped(Channel::A, at(700));
         loopEnded(t, 701);
     },
     Expected{10, 700}, std::nullopt},
    {"RunEndWithoutEventsEndsWhenTheLoopEnds",
     [](RunTimeline& t) {
         started(t, true, false);
         loopEnded(t, 900);
     },
     Expected{10, 900}, std::nullopt},
    {"ConfirmedStopEndsTheChannelsStillMoving",
     [](RunTimeline& t) {
         started(t, true, true);
         t.statusChanged(Channel::A, "Far Limit Reached", at(400));
         loopEnded(t, 1500);
         t.statusChanged(Channel::B, "Program Terminated", at(1504));
         t.statusChanged(Channel::A, "Program Terminated", at(1504));
     },
     Expected{10, 400}, Expected{10, 1504}},
    {"UnconfirmedStopIsALowerBound",
     [](RunTimeline& t) {
         started(t, false, true);
         loopEnded(t, 1500);
         t.statusChanged(Channel::B, "Stop not confirmed", at(4500));
         t.statusChanged(Channel::A, "Stop not confirmed", at(4500));
     },
     std::nullopt, Expected{10, 4500, true}},
    {"LineFailureIsALowerBound",
     [](RunTimeline& t) {
         started(t, true, false);
         loopEnded(t, 3000);
         t.statusChanged(Channel::B, "Device not connected", at(3001));
         t.statusChanged(Channel::A, "Device not connected", at(3001));
     },
     Expected{10, 3001, true}, std::nullopt},
    {"NothingMovesWhenThePumpDoesNotAnswer",
     [](RunTimeline& t) {
         t.statusChanged(Channel::B, "Device not connected", at(30));
         t.statusChanged(Channel::A, "Device not connected", at(30));
     },
     std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunTimelineTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TimelineCase>& info) { return info.param.name; });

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
