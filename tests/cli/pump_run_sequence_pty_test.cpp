// pump-run running sequences against pump-simulator, its standard input and
// output on a terminal as from a shell: a whole sequence with Enter for its
// operator step, every bad sequence refused before a byte is sent, and a run
// killed outright at random moments of its steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <signal.h>

#include "after_a_kill.h"
#include "bad_sequence_files.h"
#include "case_name.h"
#include "child_program.h"
#include "program_on_terminal.h"
#include "scratch_folder.h"
#include "simulator_process.h"
#include "two_channel_sequence.h"
#include "whole_history.h"

namespace {

using namespace std::chrono_literals;

TEST(PumpRunSequencePtyTest, RunsToItsEndWithEnterForTheOperator)
{
    ScratchFolder scratch;
    const std::string byteLog = scratch.file("bytes.log");
    SimulatorProcess simulator({"--verbose", "--byte-log", byteLog});
    ASSERT_FALSE(simulator.devicePath().empty());
    ProgramOnTerminal run({PUMP_RUN_PATH, "--port", simulator.devicePath(), twoChannelSequence(scratch)},
                          {"XDG_DATA_HOME=" + scratch.folder}, scratch.file("err.txt"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForOutput(std::string(OPERATOR_TEXT) + " (Enter goes on)")) << run.output();
    run.type("\n");
    EXPECT_EQ(run.waitForExit(), 0) << run.output() << readAll(scratch.file("err.txt"));
    EXPECT_NE(run.output().find("Sequence completed"), std::string::npos) << run.output();

    HistoryReader reader = readWholeHistory(scratch.historyPath());
    expectTwoChannelSequenceRecorded(reader, simulator.log());
    expectTwoChannelSequenceWire(byteLog);
}

class BadSequenceRun : public ::testing::TestWithParam<BadSequence> {};

// Refused with the three lines and status 2 before the port is opened:
// nothing reaches the pump and nothing is recorded.
TEST_P(BadSequenceRun, IsRefusedBeforeAnyByte)
{
    ScratchFolder scratch;
    const std::string byteLog = scratch.file("bytes.log");
    SimulatorProcess simulator({"--byte-log", byteLog});
    const std::string path = scratch.file("bad.sequence.json");
    std::ofstream(path, std::ios::binary) << GetParam().text;
    const pid_t pid = startProgram({PUMP_RUN_PATH, "--port", simulator.devicePath(), path},
                                   {"XDG_DATA_HOME=" + scratch.folder}, scratch.file("out.txt"), scratch.file("err.txt"));
    EXPECT_EQ(exitStatusOf(pid), 2);
    EXPECT_EQ(readAll(scratch.file("err.txt")), "Could not run the sequence\n" + path + "\n" + GetParam().fault + "\n");
    EXPECT_EQ(readAll(scratch.file("out.txt")), "");
    EXPECT_EQ(readAll(byteLog), "");
    EXPECT_FALSE(std::filesystem::exists(scratch.historyPath()));
}

INSTANTIATE_TEST_SUITE_P(Faults, BadSequenceRun, ::testing::ValuesIn(BAD_SEQUENCE_FILES), CaseName());

// pump-run killed outright at a random moment of the sequence (of its 5 s),
// again and again into one history: every line whole, the chain whole, each
// killed sequence interrupted with lower bounds only, the steps it finished
// completed and at most the one it was in interrupted.
TEST(PumpRunSequencePtyTest, KilledAtRandomMomentsOfItsSteps)
{
    constexpr int KILLS = 20;
    const char* const given = std::getenv("PUMP_KILL_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (PUMP_KILL_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 5000);
    ScratchFolder scratch;
    const std::string sequence = scratch.file("kill.sequence.json");
    std::ofstream(sequence) << R"({"sequence": 1, "channels": {"A": {"syringe size": "60ml", "diameter": "14.5"}},
        "steps": [{"repeat": "2", "steps": [{"dose": {"A": {"flow rate": "10", "flow unit": "ml/min",
        "target mode": "Duration", "target value": "2", "target unit": "Second"}}}, {"wait": "1"}]}]})";
    // A plunger long enough for every run: a far limit would end a step at once.
    SimulatorProcess simulator({"--verbose", "--stroke-mm", "1000"});
    ASSERT_FALSE(simulator.devicePath().empty());

    for (int i = 1; i <= KILLS; ++i) {
        ProgramOnTerminal run({PUMP_RUN_PATH, "--port", simulator.devicePath(), sequence},
                              {"XDG_DATA_HOME=" + scratch.folder}, scratch.file("err.txt"));
        ASSERT_TRUE(run.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        run.killOutright();
        ASSERT_TRUE(waitForPumpIdle(simulator)) << "kill " << i << " of seed " << seed;
    }

    HistoryReader reader = readWholeHistory(scratch.historyPath());
    expectInterruptedJobsBounded(reader);
    int interrupted = 0, finishedSteps = 0;
    for (const JobSummary& job : reader.jobs()) {
        if (!job.start->isSequence())
            continue;
        interrupted += job.interrupted();
        int unfinishedSteps = 0;
        for (const JobSummary& step : reader.jobs()) {
            if (!step.start->inSequence || step.start->inSequence->sequence != job.job)
                continue;
            if (step.interrupted())
                ++unfinishedSteps;
            else
                EXPECT_EQ(step.outcomeText(), "completed") << step.job << " of seed " << seed;
            finishedSteps += job.interrupted() && !step.interrupted();
        }
        EXPECT_LE(unfinishedSteps, job.interrupted() ? 1 : 0) << job.job << " of seed " << seed;
    }
    std::printf("%d kills, %d sequences interrupted, %d steps of them completed, %lld lines\n", KILLS, interrupted,
                finishedSteps, static_cast<long long>(reader.lineCount()));
    EXPECT_GT(interrupted, 0);
    EXPECT_GT(finishedSteps, 0);
    expectHistoryVerifies(scratch);
}

} // namespace
