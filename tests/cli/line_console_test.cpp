/*
 * Tests LineConsole's timed output lines and liveLineText, the countdown built from the records,
 * plans, timeline and stop times.
 */
#include "line_console.h"

#include <gtest/gtest.h>

#include <regex>

#include <stdio.h>

namespace {

using namespace std::chrono;

std::array<PumpChannelSettings, 2> bothSelected()
{
    std::array<PumpChannelSettings, 2> records;
    records[0].selected = 1;
    records[1].selected = 1;
    return records;
}

TEST(LineConsoleTest, PrintsEachChangeAndMessageAsATimedLine)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream grows the buffer as the console writes. The buffer is complete only after
    // fclose and must then be freed.
    std::FILE* out = open_memstream(&buffer, &size);
    {
        LineConsole console(bothSelected(), {}, out, false);
        console.setStatus(Channel::A, "Moving Forward");
        console.setStatus(Channel::B, "Moving Forward");
        console.startTimer(Channel::A);
        // A repeated identical status yields one line, and startTimer prints none. Four lines come
        // out although the timeline holds five events.
        console.setStatus(Channel::A, "Program Completed");
        console.setStatus(Channel::A, "Program Completed");
        console.showMessage("SyringePumpA Program Completed");
        console.endLiveLine();
        EXPECT_EQ(console.timeline().events().size(), 5u);
    }
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_TRUE(std::regex_match(text, std::regex("\\d\\d:\\d\\d:\\d\\d  A: Moving Forward\n"
                                                  "\\d\\d:\\d\\d:\\d\\d  B: Moving Forward\n"
                                                  "\\d\\d:\\d\\d:\\d\\d  A: Program Completed\n"
                                                  "\\d\\d:\\d\\d:\\d\\d  SyringePumpA Program Completed\n")))
        << text;
}

TEST(LineConsoleTest, LiveLineCountsEachSelectedChannelDown)
{
    auto records = bothSelected();
    records[1].selected = 0;
    // 3725 s shows as 01 : 02 : 05 before the timer starts. At 2.999 s, 3722.001 s remain, shown
    // rounded up as 01 : 02 : 03. Stopped at 5 s, it holds 01 : 02 : 00 afterwards.
    const std::array<RunPlan, 2> plans{RunPlan{1, 1, 3725}, RunPlan{1, 1, 10}};
    const auto start = steady_clock::time_point(100s);
    std::array<steady_clock::time_point, 2> stopped{};
    RunTimeline timeline;
    EXPECT_EQ(liveLineText(records, plans, timeline, stopped, start), "A 01 : 02 : 05");
    timeline.timerStarted(Channel::A, {start, {}});
    EXPECT_EQ(liveLineText(records, plans, timeline, stopped, start + 2999ms), "A 01 : 02 : 03");
    stopped[0] = start + 5s;
    timeline.timerStopped(Channel::A, {stopped[0], {}});
    EXPECT_EQ(liveLineText(records, plans, timeline, stopped, start + 60s), "A 01 : 02 : 00");
    records[1].selected = 1;
    // Once selected, B shows its full 10 s because its timer never started. Channels are separated
    // by three spaces.
    EXPECT_EQ(liveLineText(records, plans, timeline, stopped, start + 60s), "A 01 : 02 : 00   B 00 : 00 : 10");
}

TEST(LineConsoleTest, LiveLineStopsAtZero)
{
    auto records = bothSelected();
    records[1].selected = 0;
    RunTimeline timeline;
    timeline.timerStarted(Channel::A, {steady_clock::time_point(0s), {}});
    // Nine seconds against a 2 s plan stays at zero instead of going negative.
    EXPECT_EQ(liveLineText(records, {RunPlan{1, 1, 2}, RunPlan{}}, timeline, {}, steady_clock::time_point(9s)),
              "A 00 : 00 : 00");
}

} // namespace
