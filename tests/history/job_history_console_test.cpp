// Jobs run on the simulated pump through a job console that keeps the run
// history: what the history then holds about each.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "dispensed_dose.h"
#include "history_reader.h"
#include "history_sample.h"
#include "history_writer.h"
#include "job_flags.h"
#include "job_history_console.h"
#include "job_runner.h"
#include "job_thread.h"
#include "recording_console.h"
#include "simulated_pump_port.h"

namespace {

using namespace std::chrono_literals;

struct HistoryRig {
    explicit HistoryRig(PumpControllerOptions options = {}) : port(options), thread(port)
    {
        inner.select(Channel::A, 1);
        runner.setJobLog(&console);
    }

    JobStart describe() const
    {
        JobStart start = jobStartHere("console", "1.0.0");
        start.port = "/dev/ttyUSB0";
        start.values = values;
        return start;
    }

    JobResult run(const std::array<RunPlan, 2>& plans)
    {
        flags.stopRequested = false;
        std::optional<JobResult> result;
        runner.startRunJob(plans, [&result](const JobResult& r) { result = r; });
        thread.waitUntilIdle();
        writer.flush();
        return *result;
    }

    Scratch scratch;
    std::array<PumpChannelSettings, 2> values{tenMlPerMinute("10"), PumpChannelSettings{}};
    SimulatedPumpPort port;
    JobThread thread;
    JobFlags flags;
    RecordingConsole inner;
    HistoryWriter writer{scratch.file("history.jsonl")};
    JobHistoryConsole console{inner, writer, [this] { return describe(); }};
    JobRunner runner{flags, console, thread};
};

HistoryReader readBack(const HistoryRig& rig)
{
    HistoryReader reader;
    EXPECT_FALSE(reader.readFile(rig.scratch.file("history.jsonl")));
    reader.finish();
    EXPECT_TRUE(reader.badLines().empty());
    return reader;
}

// A run stopped at 1.5 s: the start with its values and plans, the statuses,
// the countdown's start and the message in order, then the end whose volume is
// the one the dosing core gives for the job's own time moved.
TEST(JobHistoryConsole, StoppedRunFromStartToEnd)
{
    HistoryRig rig;
    rig.port.at(1500ms, [&rig] { rig.runner.stop(); });
    const RunPlan plan{1763, 1, 10};
    const JobResult result = rig.run({plan, RunPlan{}});
    ASSERT_EQ(result.outcome, JobOutcome::Terminated);
    ASSERT_TRUE(result.moved[0]);

    HistoryReader reader = readBack(rig);
    ASSERT_EQ(reader.jobs().size(), 1u);
    const JobSummary& job = reader.jobs().front();
    EXPECT_EQ(job.start->kind, "run");
    EXPECT_EQ(job.start->port, "/dev/ttyUSB0");
    EXPECT_EQ(job.start->values[0], rig.values[0]);
    ASSERT_TRUE(job.start->plans);
    EXPECT_EQ((*job.start->plans)[0], plan);
    EXPECT_EQ(job.outcomeText(), "stopped");

    std::vector<std::string> seen;
    for (const JobEvent& event : job.events)
        seen.push_back(event.kind == JobEvent::Kind::Moving ? "moving" : event.text);
    EXPECT_EQ(seen, (std::vector<std::string>{"Moving Forward", "moving", "Program Terminated", "Program Terminated",
                                              "Program Terminated"}));
    const auto expected = dispensedDose(rig.values[0], plan, result.moved[0]->milliseconds, false);
    ASSERT_TRUE(job.dispensed[0]);
    EXPECT_EQ(*job.dispensed[0], *expected);
    EXPECT_FALSE(job.dispensed[1]);
}

// A homing has no plans and no volumes; the next run is a job of its own.
TEST(JobHistoryConsole, HomingThenRunAreTwoJobs)
{
    HistoryRig rig;
    rig.flags.stopRequested = false;
    rig.runner.startHomeJob();
    rig.thread.waitUntilIdle();
    rig.run({RunPlan{1763, 1, 1}, RunPlan{}});

    HistoryReader reader = readBack(rig);
    ASSERT_EQ(reader.jobs().size(), 2u);
    const JobSummary& home = reader.jobs()[0];
    EXPECT_EQ(home.start->kind, "home");
    EXPECT_FALSE(home.start->plans);
    EXPECT_EQ(home.outcomeText(), "completed");
    EXPECT_FALSE(home.dispensed[0]);
    EXPECT_EQ(reader.jobs()[1].outcomeText(), "completed");
    EXPECT_NE(home.job, reader.jobs()[1].job);
}

// How many lines of the history say that the channel still moves.
std::size_t stillMovingLines(HistoryWriter& writer, const std::string& path, const char* channel)
{
    writer.flush();
    const std::string text = readText(path);
    const std::string mark = std::string(R"("channel":")") + channel + R"(","clock":"running")";
    std::size_t count = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
        ++count;
    return count;
}

// While a channel moves, a line every period says it still does. A job cut
// off then (its end never written, as when the program is killed) shows a
// lower bound up to its last such line, not nothing; a channel that ended
// writes no more of them.
TEST(JobHistoryConsole, MovingChannelIsNotedUntilItsNextStatus)
{
    Scratch scratch;
    RecordingConsole inner;
    const std::string path = scratch.file("history.jsonl");
    HistoryWriter writer(path);
    const std::array<PumpChannelSettings, 2> values{tenMlPerMinute("10"), tenMlPerMinute("10")};
    const std::array<RunPlan, 2> plans{RunPlan{1763, 1, 10}, RunPlan{1763, 1, 10}};
    {
        JobHistoryConsole console(inner, writer, [&] {
            JobStart start = jobStartHere("pump-run", "1.0.0");
            start.values = values;
            return start;
        }, 20ms);
        console.jobStarting(JobKind::Run, &plans);
        console.startTimer(Channel::A);
        console.startTimer(Channel::B);
        const auto waitForLines = [&](const char* channel, std::size_t count) {
            for (int i = 0; i < 1000 && stillMovingLines(writer, path, channel) < count; ++i)
                std::this_thread::sleep_for(10ms);
            ASSERT_GE(stillMovingLines(writer, path, channel), count);
        };
        waitForLines("B", 2);
        console.setStatus(Channel::B, "Program Terminated");
        const std::size_t forB = stillMovingLines(writer, path, "B");
        waitForLines("A", stillMovingLines(writer, path, "A") + 2);
        EXPECT_EQ(stillMovingLines(writer, path, "B"), forB) << "B ended at its status";
    }
    writer.flush();

    HistoryReader reader;
    EXPECT_FALSE(reader.readFile(path));
    EXPECT_TRUE(reader.badLines().empty());
    ASSERT_EQ(reader.jobs().size(), 1u);
    const JobSummary& job = reader.jobs().front();
    EXPECT_TRUE(job.interrupted());
    EXPECT_EQ(job.events.size(), 3u) << "the lines that it still moves are no events";
    const auto spanA = motionSpan(job, Channel::A);
    const auto spanB = motionSpan(job, Channel::B);
    ASSERT_TRUE(spanA && spanB && spanB->toMs);
    ASSERT_TRUE(job.dispensed[0] && job.dispensed[1]);
    EXPECT_TRUE(job.dispensed[0]->lowerBound);
    EXPECT_EQ(job.dispensed[0]->milliseconds, job.lastMs() - spanA->fromMs) << "up to its last line";
    EXPECT_EQ(job.dispensed[1]->milliseconds, *spanB->toMs - spanB->fromMs) << "up to its status";
    EXPECT_GT(job.lastMs(), *spanB->toMs);
}

} // namespace
