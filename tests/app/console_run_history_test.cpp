// The whole pump-console program writing the run history as an operator runs
// it, on an X screen of its own against pump-simulator: killed outright at
// random moments of its runs and started again after each kill, and writing
// while pump-run writes too. The port dialog is answered with Enter, the
// rest goes through the control socket.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <signal.h>

#include "child_program.h"
#include "console_copy.h"
#include "control_clients.h"
#include "scratch_folder.h"
#include "sha256_hex.h"
#include "simulator_process.h"
#include "whole_history.h"
#include "x_input.h"

namespace {

class ConsoleRunHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.windowManagerRuns(); }, 10000));
    }

    XInput screen;
    ScratchFolder scratch;
};

// The console is killed at a random moment after each RUN (a 4 s run sped up
// twenty times lasts 200 ms): before its start, while the pump moves, or with
// the completion's box open. A new copy starts on the same machine after
// each kill. Every line stays whole, the chain holds, and each killed job
// shows as interrupted with lower bounds only.
TEST_F(ConsoleRunHistoryTest, KilledAtRandomMomentsOfItsRunsAndStartedAgain)
{
    constexpr int KILLS = 100;
    const char* const given = std::getenv("PUMP_KILL_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (PUMP_KILL_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 300);
    // A plunger long enough for every run: a far limit would end each run at once.
    SimulatorProcess simulator({"--speed", "20", "--stroke-mm", "1000", "--verbose"});
    ASSERT_FALSE(simulator.devicePath().empty());
    const ConsolePlace place(scratch, simulator.devicePath());
    const std::string program = scratch.program("4");

    for (int i = 1; i <= KILLS; ++i) {
        ConsoleCopy console(place, "console-" + std::to_string(i));
        ASSERT_TRUE(console.startUp(screen, program))
            << "start " << i << " of seed " << seed << ": " << console.errors();
        // Nothing the killed copy left (its single-instance marker, its socket
        // file) was in this one's way.
        EXPECT_EQ(console.errors().find("pump-console: "), std::string::npos) << console.errors();
        SocatClient client(place.socketPath);
        ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        console.killOutright();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pumpIdle(simulator); }, 10000)) << simulator.log();
    }

    HistoryReader reader = readWholeHistory(scratch.historyPath());
    const int interrupted = expectInterruptedJobsBounded(reader);
    int moving = 0;     // killed while the pump moved
    int completed = 0;  // killed with the completion's box open
    for (const JobSummary& job : reader.jobs()) {
        EXPECT_EQ(job.start->source, "console");
        if (job.interrupted()) {
            const auto span = motionSpan(job, Channel::A);
            moving += span && !span->toMs;
            completed += span && span->toMs;
            continue;
        }
        // A copy killed in the middle of the transfer leaves the pump waiting
        // for the rest for a second: the next copy's probe may go unanswered,
        // and its job ends at once, having moved nothing.
        if (job.outcome == "not connected")
            continue;
        ASSERT_TRUE(job.dispensed[0]) << job.job << " " << job.outcomeText();
        EXPECT_FALSE(job.dispensed[0]->lowerBound) << job.job;
    }
    std::printf("%d kills, %zu jobs in the history, %d interrupted (%d moving, %d with the completion shown), "
                "%lld lines\n",
                KILLS, reader.jobs().size(), interrupted, moving, completed,
                static_cast<long long>(reader.lineCount()));
    EXPECT_GT(interrupted, 0);
    expectHistoryVerifies(scratch);
}

// A console's run and pump-run's at the same time, each on its own simulator,
// write one history: whole lines, one chain, both jobs complete with what
// they dispensed, not a bound of it.
TEST_F(ConsoleRunHistoryTest, WritesWhilePumpRunWrites)
{
    SimulatorProcess forConsole({"--speed", "5"});
    SimulatorProcess forPumpRun({"--speed", "5"});
    const ConsolePlace place(scratch, forConsole.devicePath());
    const std::string program = scratch.program("5");
    ConsoleCopy console(place, "console");
    ASSERT_TRUE(console.startUp(screen, program)) << console.errors();
    SocatClient client(place.socketPath);
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));

    ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
    const pid_t pumpRun = startProgram({PUMP_RUN_PATH, "--port", forPumpRun.devicePath(), program},
                                       {"XDG_DATA_HOME=" + scratch.folder}, "/dev/null", scratch.file("pump-run.err"));
    // pump-run's job starts while the console's runs.
    EXPECT_EQ(exitStatusOf(pumpRun), 0) << readAll(scratch.file("pump-run.err"));
    const auto message = client.waitEvent(QStringLiteral("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)[QStringLiteral("text")], QStringLiteral("SyringePumpA Program Completed"));
    ASSERT_EQ(errorOf(client.call(command({"dismiss"}))), QStringLiteral("success"));
    ASSERT_TRUE(client.waitEvent(QStringLiteral("job_ended")));
    // The console's writer may put the end line down a moment after the event.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        HistoryReader reader;
        reader.readFile(scratch.historyPath());
        return std::ranges::count_if(reader.jobs(), [](const JobSummary& job) { return !job.interrupted(); }) == 2;
    }, 10000));
    console.killOutright();

    HistoryReader reader = readWholeHistory(scratch.historyPath());
    ASSERT_EQ(reader.jobs().size(), 2u);
    std::vector<std::string> sources;
    for (const JobSummary& job : reader.jobs()) {
        sources.push_back(job.start->source);
        EXPECT_EQ(job.outcomeText(), "completed");
        ASSERT_TRUE(job.dispensed[0]);
        EXPECT_FALSE(job.dispensed[0]->lowerBound);
    }
    std::ranges::sort(sources);
    EXPECT_EQ(sources, (std::vector<std::string>{"console", "pump-run"}));
    // The two jobs did write at the same time.
    EXPECT_LT(reader.jobs()[1].startMs, reader.jobs()[0].lastMs());
    expectHistoryVerifies(scratch);
}

// A completed run is recorded as completed, with the volume the console
// told, while its "Program Completed" box still waits for OK; a console killed
// then leaves it so.
TEST_F(ConsoleRunHistoryTest, ACompletedRunIsRecordedWhileItsBoxIsOpen)
{
    SimulatorProcess simulator({"--speed", "20"});
    const ConsolePlace place(scratch, simulator.devicePath());
    ConsoleCopy console(place, "console");
    ASSERT_TRUE(console.startUp(screen, scratch.program("2"))) << console.errors();
    SocatClient client(place.socketPath);
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
    const auto ended = client.waitEvent(QStringLiteral("job_ended"));
    ASSERT_TRUE(ended);
    const auto message = client.waitEvent(QStringLiteral("message"));
    ASSERT_TRUE(message);
    ASSERT_EQ((*message)[QStringLiteral("text")], QStringLiteral("SyringePumpA Program Completed"));
    const double told = (*ended)[QStringLiteral("volumes")][QStringLiteral("A")][QStringLiteral("microlitres")].toDouble();

    const auto listedCompleted = [&] {
        const pid_t list = startProgram({PUMP_HISTORY_PATH, "list"}, {"XDG_DATA_HOME=" + scratch.folder},
                                        scratch.file("list.out"), scratch.file("list.err"));
        return exitStatusOf(list) == 0 && readAll(scratch.file("list.out")).find("completed") != std::string::npos;
    };
    // The writer's thread puts the end line down a moment after the event.
    ASSERT_TRUE(QTest::qWaitFor(listedCompleted, 10000)) << readAll(scratch.file("list.out"));
    const auto get = client.call(command({"get_state"}));
    EXPECT_EQ(get[QStringLiteral("data")][QStringLiteral("message")], QStringLiteral("SyringePumpA Program Completed"));
    EXPECT_EQ(get[QStringLiteral("data")][QStringLiteral("job")], QStringLiteral("run"));

    console.killOutright();
    EXPECT_TRUE(listedCompleted()) << readAll(scratch.file("list.out"));
    HistoryReader reader = readWholeHistory(scratch.historyPath());
    ASSERT_EQ(reader.jobs().size(), 1u);
    const JobSummary& job = reader.jobs()[0];
    EXPECT_EQ(job.outcomeText(), "completed");
    ASSERT_TRUE(job.dispensed[0]);
    EXPECT_FALSE(job.dispensed[0]->lowerBound);
    EXPECT_EQ(job.dispensed[0]->microlitres, told);
    expectHistoryVerifies(scratch);
}

// A history that cannot be written (here a folder where the file should be)
// never stops a job: the job runs to its end while the console says why in a
// box and on standard error; the next job of the session says nothing more.
TEST_F(ConsoleRunHistoryTest, UnwritableHistoryStopsNoJobAndIsToldOnce)
{
    std::filesystem::create_directories(scratch.historyPath());
    SimulatorProcess simulator({"--speed", "20"});
    const ConsolePlace place(scratch, simulator.devicePath());
    ConsoleCopy console(place, "console");
    ASSERT_TRUE(console.startUp(screen, scratch.program("2"))) << console.errors();
    SocatClient client(place.socketPath);
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    const auto runToItsEnd = [&] {
        ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
        const auto message = client.waitEvent(QStringLiteral("message"));
        ASSERT_TRUE(message);
        EXPECT_EQ((*message)[QStringLiteral("text")], QStringLiteral("SyringePumpA Program Completed"));
        // The event comes as the job asks for its box, a moment before it opens.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return errorOf(client.call(command({"dismiss"}))) == QStringLiteral("success"); }, 10000));
        const auto ended = client.waitEvent(QStringLiteral("job_ended"));
        ASSERT_TRUE(ended);
        EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("completed"));
    };
    runToItsEnd();
    // The reason's box, opened as the job started, waits for its OK.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.activeWindowTitle() == QStringLiteral("pump-console"); }, 10000));
    EXPECT_EQ(occurrences(console.errors(), "Could not write the run history"), 1u) << console.errors();
    screen.key(KEYSYM_RETURN);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.activeWindowTitle() != QStringLiteral("pump-console"); }, 10000));
    runToItsEnd();
    EXPECT_EQ(occurrences(console.errors(), "Could not write the run history"), 1u) << console.errors();
}

struct SignalCase {
    const char* name;
    int signal;
    bool duringARun;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ConsoleSignalled : public ConsoleRunHistoryTest, public ::testing::WithParamInterface<SignalCase> {};

// A logout (SIGHUP), a shutdown (SIGTERM) or Ctrl+C (SIGINT): during a run the
// pump gets its stop byte and the history the job's end, as STOP gives them;
// idle, the console ends at once although its fields changed since the last
// save (no question holds it up). Either way it ends by the signal.
TEST_P(ConsoleSignalled, StopsThePumpRecordsTheEndAndExits)
{
    const SignalCase& c = GetParam();
    SimulatorProcess simulator({"--verbose"});
    ASSERT_FALSE(simulator.devicePath().empty());
    const ConsolePlace place(scratch, simulator.devicePath());
    ConsoleCopy console(place, "console");
    ASSERT_TRUE(console.startUp(screen, scratch.program("600"))) << console.errors();
    SocatClient client(place.socketPath);
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    ASSERT_EQ(errorOf(client.call(command({"set", "A", "flow rate", "5"}))), QStringLiteral("success"));
    if (c.duringARun) {
        ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
        ASSERT_TRUE(client.waitEvent(QStringLiteral("status")));
        ASSERT_TRUE(simulator.waitForLog("host -> pump  15 (0x0F)"));
    }

    EXPECT_EQ(console.signalAndWait(c.signal), 128 + c.signal) << console.errors();

    EXPECT_EQ(occurrences(simulator.log(), "host -> pump  20 (0x14)"), c.duringARun ? 1u : 0u) << simulator.log();
    if (!c.duringARun) {
        EXPECT_FALSE(std::filesystem::exists(scratch.historyPath()));
        return;
    }
    HistoryReader reader = readWholeHistory(scratch.historyPath());
    ASSERT_EQ(reader.jobs().size(), 1u);
    EXPECT_EQ(reader.jobs()[0].outcomeText(), "stopped");
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleSignalled, testing::Values(
    SignalCase{"TermDuringARun", SIGTERM, true},
    SignalCase{"HangUpDuringARun", SIGHUP, true},
    SignalCase{"InterruptDuringARun", SIGINT, true},
    SignalCase{"TermWhenIdle", SIGTERM, false},
    SignalCase{"HangUpWhenIdle", SIGHUP, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgramFileCase {
    const char* name;
    // Makes the console use a program file through its control socket; the
    // file's path.
    std::function<std::string(SocatClient&, const ScratchFolder&)> use;
};

void PrintTo(const ProgramFileCase& c, std::ostream* os) { *os << c.name; }

class ProgramFileOfTheJob : public ConsoleRunHistoryTest, public ::testing::WithParamInterface<ProgramFileCase> {};

// Lab software loads or saves the program through the socket, as the buttons
// do: the job's start line names that file and the SHA-256 of its bytes.
TEST_P(ProgramFileOfTheJob, IsInTheStartLine)
{
    SimulatorProcess simulator({"--speed", "20"});
    const ConsolePlace place(scratch, simulator.devicePath());
    ConsoleCopy console(place, "console");
    ASSERT_TRUE(console.startUp(screen, scratch.program("2"))) << console.errors();
    SocatClient client(place.socketPath);
    const std::string path = GetParam().use(client, scratch);
    ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
    // The writer's thread puts the start line down a moment after the job starts.
    HistoryReader reader;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        reader.readFile(scratch.historyPath());
        return !reader.jobs().empty();
    }, 10000));
    ASSERT_EQ(reader.jobs().size(), 1u);
    const JobStart& start = *reader.jobs()[0].start;
    EXPECT_EQ(start.programPath, path);
    EXPECT_EQ(start.programSha256, sha256Hex(readAll(path)));
    EXPECT_FALSE(start.changedSinceLoad);
}

INSTANTIATE_TEST_SUITE_P(ThroughTheSocket, ProgramFileOfTheJob, testing::Values(
    ProgramFileCase{"Load", [](SocatClient& client, const ScratchFolder& scratch) {
        const std::string path = scratch.program("2");
        EXPECT_EQ(errorOf(client.call(command({"load", path.c_str()}))), QStringLiteral("success"));
        return path;
    }},
    ProgramFileCase{"SaveAs", [](SocatClient& client, const ScratchFolder& scratch) {
        const std::string loaded = scratch.program("2");
        EXPECT_EQ(errorOf(client.call(command({"load", loaded.c_str()}))), QStringLiteral("success"));
        // An edit, so that the file saved is not the one loaded.
        EXPECT_EQ(errorOf(client.call(command({"set", "A", "flow rate", "5"}))), QStringLiteral("success"));
        const std::string path = scratch.file("saved.txt");
        EXPECT_EQ(errorOf(client.call(command({"save", path.c_str()}))), QStringLiteral("success"));
        return path;
    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
