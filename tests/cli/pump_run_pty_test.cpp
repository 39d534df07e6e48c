// pump-run as a program against pump-simulator on a pseudo-terminal: each way a
// run can end, with its exit status, its output and its record (a run history
// of its own), and the time the record says the pump moved against what the
// bytes on the line allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bad_program_files.h"
#include "motion_window.h"
#include "scratch_folder.h"
#include "simulator_process.h"
#include "whole_history.h"

extern char** environ;

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr double DIAMETER_MM = 14.5;
constexpr double FLOW_UL_PER_S = 10000.0 / 60;  // 10 ml/min: 1763 timer counts, 9075 steps a second

// pump-run as a child: its standard output on a pseudo-terminal when asked
// (so that it shows its live line), else in a file; standard error in a file.
class PumpRun {
public:
    PumpRun(const ScratchFolder& scratch, std::vector<std::string> args, bool onTerminal = false)
        : outPath_(scratch.file("out.txt")), errPath_(scratch.file("err.txt"))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int terminal = -1;
        if (onTerminal && openpty(&master_, &terminal, nullptr, nullptr, nullptr) == 0)
            posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        args.insert(args.begin(), PUMP_RUN_PATH);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, PUMP_RUN_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (terminal >= 0)
            close(terminal);
    }
    ~PumpRun()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    // Waits until its output holds the text; false when it does not in time.
    bool waitForOutput(const std::string& text, milliseconds limit = 5s)
    {
        for (const auto end = steady_clock::now() + limit; steady_clock::now() < end;) {
            drainTerminal(10ms);
            if (output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    void signal(int number)
    {
        moments_.stopAskedMs = monotonicMs();
        kill(pid_, number);
    }

    // Its exit status, or -1 when it did not end in time.
    int waitForExit(milliseconds limit = 10s)
    {
        for (const auto end = steady_clock::now() + limit; pid_ > 0 && steady_clock::now() < end;) {
            drainTerminal(10ms);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                moments_.endedMs = monotonicMs();
                pid_ = -1;
                drainTerminal(50ms);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

    std::string output() const { return master_ >= 0 ? terminalText_ : readAll(outPath_); }
    std::string errors() const { return readAll(errPath_); }
    // When it was asked to stop and seen to have ended.
    const HostMoments& moments() const { return moments_; }

private:
    void drainTerminal(milliseconds wait)
    {
        if (master_ < 0) {
            std::this_thread::sleep_for(wait);
            return;
        }
        pollfd p{master_, POLLIN, 0};
        char buffer[512];
        while (poll(&p, 1, int(wait.count())) > 0) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            terminalText_.append(buffer, std::size_t(n));
            wait = 0ms;
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    HostMoments moments_;
    std::string terminalText_;
    std::string outPath_;
    std::string errPath_;
};

// Microlitres the simulator moved channel A's plunger through, from its log.
double simulatorMicrolitres(SimulatorProcess& simulator)
{
    simulator.terminate();
    // A slow machine may take a while to end the simulator, which logs its travel as it ends.
    simulator.waitForLog("channel A moved forward");
    std::smatch match;
    const std::string log = simulator.log();
    if (!std::regex_search(log, match, std::regex(R"(channel A moved forward \d+ steps \(([0-9.]+) mm\))"))) {
        ADD_FAILURE() << "no travel in the simulator's log";
        return 0;
    }
    return std::stod(match[1]) * std::numbers::pi * DIAMETER_MM * DIAMETER_MM / 4;
}

// pump-run's record, read as the run history it is (every line whole and
// chained): its one job.
JobSummary recordedJob(const std::string& path)
{
    HistoryReader reader = readWholeHistory(path);
    if (reader.jobs().size() != 1) {
        ADD_FAILURE() << reader.jobs().size() << " jobs in " << path;
        return {};
    }
    return reader.jobs().front();
}

// What the record's end line says channel A dispensed.
DispensedDose dispensedA(const JobSummary& job)
{
    if (!job.dispensed[0]) {
        ADD_FAILURE() << "no dose of channel A in the record";
        return {};
    }
    return *job.dispensed[0];
}

// The record's volume is the flow rate times the milliseconds of moving, at
// the rate the pump really steps at (a count of 1763 for 1763.43), and those
// milliseconds lie where the simulator's byte log and the moments the test saw
// allow, however late a busy machine schedules pump-run or the simulator.
// Prints the volume next to the simulator's count of its travel.
void expectVolume(const DispensedDose& dose, SimulatorProcess& simulator, const PumpRun& run,
                  const std::string& byteLog, std::uint32_t durationSeconds)
{
    constexpr double STEP_RATE_RATIO = 1763.4277225000003 / 1763;
    const double counted = simulatorMicrolitres(simulator);
    EXPECT_DOUBLE_EQ(dose.microlitres, FLOW_UL_PER_S * STEP_RATE_RATIO * double(dose.milliseconds) / 1000);
    std::printf("simulator %.3f ul; record %.3f ul (%+.3f %%)\n", counted, dose.microlitres,
                100 * (dose.microlitres - counted) / counted);
    const auto allowed = allowedMotionMs(byteLog, run.moments(), durationSeconds);
    ASSERT_TRUE(allowed) << readAll(byteLog);
    const auto milliseconds = double(dose.milliseconds);
    EXPECT_GE(milliseconds, allowed->first - 1) << "allowed " << allowed->first << " to " << allowed->second << " ms";
    EXPECT_LE(milliseconds, allowed->second + 1) << "allowed " << allowed->first << " to " << allowed->second << " ms";
}

// Whole seconds the channel moved, as the console's clock would show them.
long movedSeconds(const DispensedDose& dose) { return std::lround(double(dose.milliseconds) / 1000); }

void expectNoTerminalControl(const std::string& output)
{
    EXPECT_EQ(output.find_first_of("\r\033"), std::string::npos) << output;
}

TEST(PumpRunPtyTest, CompletedRunOnATerminalWithItsRecord)
{
    ScratchFolder scratch;
    SimulatorProcess simulator({"--verbose", "--byte-log", scratch.file("bytes")});
    ASSERT_FALSE(simulator.devicePath().empty());
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("2")}, true);
    ASSERT_TRUE(run.waitForOutput("A: Moving Forward"));

    // The port is taken: a second run says so and why, and moves nothing.
    ScratchFolder other;
    PumpRun second(other, {"--port", simulator.devicePath(), other.program("2")});
    EXPECT_EQ(second.waitForExit(), 3);
    EXPECT_EQ(second.errors().rfind("COM port open failed!\n" + simulator.devicePath() + ": ", 0), 0u) << second.errors();

    EXPECT_EQ(run.waitForExit(), 0);
    const std::string output = run.output();
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\d\d:\d\d:\d\d  A: Program Completed\r?\n)"))) << output;
    EXPECT_NE(output.find("SyringePumpA Program Completed"), std::string::npos);
    EXPECT_NE(output.find("\r\033[KA 00 : 00 : 02"), std::string::npos) << "no live line: " << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(A: dispensed 33\d\.\d+ ul \(2\.\d\d\d s moving\))"))) << output;

    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "completed");
    EXPECT_EQ(job.start->source, "pump-run");
    EXPECT_EQ(job.start->programPath, scratch.file("program.txt"));
    const std::string lines = readAll(record);
    EXPECT_NE(lines.find(R"("plans":{"A":{"stepValue":1763.4277225000003,"timerCount":1763.0,"prescaler":1,"durationSeconds":2},)"),
              std::string::npos) << lines;
    const DispensedDose dose = dispensedA(job);
    EXPECT_EQ(movedSeconds(dose), 2);
    EXPECT_FALSE(dose.lowerBound);
    expectVolume(dose, simulator, run, scratch.file("bytes"), 2);
}

TEST(PumpRunPtyTest, DryRunOpensNoPort)
{
    ScratchFolder scratch;
    PumpRun run(scratch, {"--dry-run", "--port", "/dev/no-such-port", scratch.program("2")});
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.output(),
              "Channel A:\n"
              "  syringe 10ml, diameter 14.5 mm\n"
              "  flow rate 10 ml/min\n"
              "  target 2 Second (Duration)\n"
              "  duration 2 s (00 : 00 : 02)\n"
              "  volume over the full duration 333.414 ul (0.333414 ml)\n"
              "  step value 1763.43, timer count 1763, prescaler 1: the pump steps at 1.00024 x the flow rate\n"
              "Channel B: not selected\n"
              "Bytes to send (hexadecimal):\n"
              "  05                            probe\n"
              "  0A 06 E3 00 00 00 C8 00 01    channel A: select, count, hundredths, prescaler\n"
              "  0F                            start\n"
              "  14                            stop, only on Ctrl-C\n");
    EXPECT_EQ(run.errors(), "");
}

TEST(PumpRunPtyTest, BadCommandLineIsRefused)
{
    ScratchFolder scratch;
    PumpRun run(scratch, {"--channels", "C", scratch.program("2")});
    EXPECT_EQ(run.waitForExit(), 2);
    EXPECT_EQ(run.errors().rfind("pump-run: bad value for --channels: C (A, B or A,B)\n\nUsage: pump-run ", 0), 0u)
        << run.errors();
}

struct RefusedCase {
    const char* name;
    std::string program;
    std::string errors;
};

class RefusedProgram : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedProgram, StartsNothing)
{
    SimulatorProcess simulator({"--verbose"});
    ScratchFolder scratch;
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.programOf(GetParam().program)});
    EXPECT_EQ(run.waitForExit(), 2);
    EXPECT_EQ(run.errors(), GetParam().errors);
    EXPECT_EQ(run.output(), "");
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(simulator.log().find("host -> pump"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusedProgram, ::testing::Values(
    RefusedCase{.name = "NoDiameter",
        .program = "10ml\n\n10\nml/min\nDuration\n2\nSecond\n1\n10ul\n\n0.001\nul/hr\nDuration\n\nMinute\n0\n",
        .errors = "Please Enter the Valuable Parameters Of Syringe Pump A\n"},
    // 2 ul at 60 ml/hr take 0.12 s: a run of 0 seconds would deliver nothing.
    RefusedCase{.name = "VolumeInUnderHalfASecond",
        .program = "10ml\n14.5\n60\nml/hr\nT_Volume\n2\nul\n1\n10ul\n\n0.001\nul/hr\nDuration\n\nMinute\n0\n",
        .errors = "Please Adjust Target Volume Or Flowrate Of Syringe PumpA To Get A Duration Between 1 Second to 18 Hours\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PumpRunPtyTest, RecordThatCannotBeOpenedRefusesTheRun)
{
    SimulatorProcess simulator({"--verbose"});
    ScratchFolder scratch;
    const std::string record = scratch.file("no-such-folder/runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("2")});
    EXPECT_EQ(run.waitForExit(), 2);
    EXPECT_EQ(run.errors(), "Could not open the record file\n" + record + "\nNo such file or directory\n");
    EXPECT_EQ(simulator.log().find("host -> pump"), std::string::npos);
}

// Every file LOAD refuses, pump-run refuses with the same three lines, before
// any port is opened.
class BadProgramFileRun : public ::testing::TestWithParam<BadProgramFile> {};

TEST_P(BadProgramFileRun, IsRefusedWithLoadsThreeLines)
{
    ScratchFolder scratch;
    const std::string program = scratch.programOf(GetParam().bytes);
    PumpRun run(scratch, {"--port", "/dev/no-such-port", program});
    EXPECT_EQ(run.waitForExit(), 2);
    EXPECT_EQ(run.errors(), "Could not read the program file\n" + program + "\n" + GetParam().fault + "\n");
    EXPECT_EQ(run.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, BadProgramFileRun, ::testing::ValuesIn(BAD_PROGRAM_FILES),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PumpRunPtyTest, CtrlCStopsTheRunAndRecordsWhatWentIn)
{
    ScratchFolder scratch;
    SimulatorProcess simulator({"--verbose", "--byte-log", scratch.file("bytes")});
    const std::string record = scratch.file("runs.jsonl");
    const auto launched = steady_clock::now();
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("60")});
    ASSERT_TRUE(run.waitForOutput("A: Moving Forward"));
    std::this_thread::sleep_for(4s); // the operator lets it run at least this long
    run.signal(SIGINT);
    EXPECT_EQ(run.waitForExit(), 1);
    const auto ranAtMost = steady_clock::now() - launched;
    const std::string output = run.output();
    expectNoTerminalControl(output);
    EXPECT_TRUE(std::regex_search(output, std::regex("A: Program Terminated\n.*B: Program Terminated\n.*  Program Terminated\n|"
                                                     "B: Program Terminated\n.*A: Program Terminated\n.*  Program Terminated\n")))
        << output;
    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "stopped");
    // Moving from after the launch to before the exit, and at least the four
    // seconds after it was seen moving, however late a busy machine acts.
    const DispensedDose dose = dispensedA(job);
    EXPECT_GE(dose.milliseconds, 4000);
    EXPECT_LE(dose.milliseconds, duration_cast<milliseconds>(ranAtMost).count());
    EXPECT_FALSE(dose.lowerBound);
    expectVolume(dose, simulator, run, scratch.file("bytes"), 60);
}

// The pump leaves out its eleventh acknowledgement: after the probe's, the
// select's and the eight parameters', the one of the stop.
TEST(PumpRunPtyTest, SigtermStopThatThePumpDoesNotConfirm)
{
    ScratchFolder scratch;
    SimulatorProcess simulator({"--verbose", "--drop-ack", "11", "--byte-log", scratch.file("bytes")});
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("60")});
    ASSERT_TRUE(run.waitForOutput("A: Moving Forward"));
    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), 4);
    const std::string output = run.output();
    EXPECT_NE(output.find("A: Stop not confirmed\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  The pump did not confirm the stop. Check the pump before going on.\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("A: dispensed at least "), std::string::npos) << output;
    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "stop not confirmed");
    const DispensedDose dose = dispensedA(job);
    EXPECT_TRUE(dose.lowerBound);
    // Up to the stop's send: the three seconds of waiting for its
    // acknowledgement (500 ul) lie beyond what the line allows.
    expectVolume(dose, simulator, run, scratch.file("bytes"), 60);
}

TEST(PumpRunPtyTest, SilentPumpIsNotConnected)
{
    SimulatorProcess simulator({"--silent", "--verbose"});
    ScratchFolder scratch;
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("2")});
    EXPECT_EQ(run.waitForExit(), 3);
    const std::string output = run.output();
    expectNoTerminalControl(output);
    EXPECT_NE(output.find("B: Device not connected\n"), std::string::npos) << output;
    EXPECT_NE(output.find("A: dispensed 0 ul (0.000 s moving)"), std::string::npos) << output;
    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "not connected");
    EXPECT_EQ(job.dispensed[0].value_or(DispensedDose{}).microlitres, 0);
    EXPECT_EQ(simulatorMicrolitres(simulator), 0);
}

TEST(PumpRunPtyTest, FarLimitEndsTheRun)
{
    // Two seconds of travel left before the far limit of a ten-second run.
    const double startMm = 60 - 2 * (16e6 / 1763) / 8990;
    ScratchFolder scratch;
    SimulatorProcess simulator({"--verbose", "--start-a-mm", std::to_string(startMm), "--byte-log", scratch.file("bytes")});
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("10")});
    EXPECT_EQ(run.waitForExit(), 1);
    const std::string output = run.output();
    EXPECT_NE(output.find("A: Far Limit Reached\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  SyringePumpA Far Limit Reached\n"), std::string::npos) << output;
    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "far limit");
    const DispensedDose dose = dispensedA(job);
    EXPECT_EQ(movedSeconds(dose), 2);
    expectVolume(dose, simulator, run, scratch.file("bytes"), 10);
}

TEST(PumpRunPtyTest, LineFailureMidRun)
{
    SimulatorProcess simulator({"--verbose", "--hang-up-after", "4.5"});
    ScratchFolder scratch;
    const std::string record = scratch.file("runs.jsonl");
    PumpRun run(scratch, {"--port", simulator.devicePath(), "--record", record, scratch.program("60")});
    EXPECT_EQ(run.waitForExit(), 3);
    const std::string output = run.output();
    EXPECT_NE(output.find("A: Device not connected\n"), std::string::npos) << output;
    EXPECT_NE(output.find("A: dispensed at least "), std::string::npos) << output;
    const JobSummary job = recordedJob(record);
    EXPECT_EQ(job.outcomeText(), "line failed");
    const DispensedDose dose = dispensedA(job);
    EXPECT_TRUE(dose.lowerBound);
    // Nothing came from the pump after the start: the pump may have stopped
    // any moment after it, so the bound counts no more than that.
    EXPECT_LE(dose.microlitres, simulatorMicrolitres(simulator));
}

} // namespace
