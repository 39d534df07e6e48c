// The whole pump-console program running sequences through its control
// socket, on an X screen of its own against pump-simulator: a whole sequence
// with the operator step resumed by the socket, and pause, resume and stop at
// random moments.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "console_copy.h"
#include "control_clients.h"
#include "scratch_folder.h"
#include "simulator_process.h"
#include "two_channel_sequence.h"
#include "whole_history.h"
#include "x_input.h"

namespace {

constexpr int STEP_WAIT_MS = 30000;

QString text(const char* value) { return QString::fromUtf8(value); }

class ConsoleSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.windowManagerRuns(); }, 10000));
    }

    // A console on the simulator, up and subscribed to its events.
    void startConsole(const SimulatorProcess& simulator)
    {
        place = std::make_unique<ConsolePlace>(scratch, simulator.devicePath());
        console = std::make_unique<ConsoleCopy>(*place, "console");
        ASSERT_TRUE(console->startUp(screen, scratch.program("2"))) << console->errors();
        client = std::make_unique<SocatClient>(place->socketPath);
        ASSERT_EQ(errorOf(client->call(command({"subscribe"}))), QStringLiteral("success"));
    }

    // The first event of this name, and of this state if one is given, that
    // came after the last one taken; the events before it are passed over.
    std::optional<QJsonObject> nextEvent(const char* name, const char* state = nullptr, int timeoutMs = STEP_WAIT_MS)
    {
        const auto wanted = [&](const QJsonObject& event) {
            return event[QStringLiteral("event")] == text(name)
                && (!state || event[QStringLiteral("state")] == text(state));
        };
        QElapsedTimer waited;
        waited.start();
        while (true) {
            for (; taken_ < client->events.size(); ++taken_)
                if (wanted(client->events[taken_]))
                    return client->events[taken_++];
            const auto line = client->nextLine(int(std::max<qint64>(0, timeoutMs - waited.elapsed())));
            if (!line)
                return std::nullopt;
            if (line->contains(QStringLiteral("event")))
                client->events.push_back(*line);
        }
    }

    QJsonObject sequenceState()
    {
        return client->call(command({"get_state"}))[QStringLiteral("data")][QStringLiteral("sequence")].toObject();
    }

    // Presses OK on the sequence's last box once it is open, then waits for
    // the console to take a new job.
    void dismissLastBox()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return errorOf(client->call(command({"dismiss"}))) == QStringLiteral("success"); }, 10000));
        ASSERT_TRUE(nextEvent("ready"));
    }

    // The history once the console's writer has put the sequence's end down.
    HistoryReader historyOnceEnded()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            HistoryReader reader;
            reader.readFile(scratch.historyPath());
            return !reader.jobs().empty() && !reader.jobs().front().interrupted();
        }, 10000));
        return readWholeHistory(scratch.historyPath());
    }

    XInput screen;
    ScratchFolder scratch;
    std::unique_ptr<ConsolePlace> place;
    std::unique_ptr<ConsoleCopy> console;
    std::unique_ptr<SocatClient> client;

private:
    std::size_t taken_ = 0;  // events of the client looked at by nextEvent
};

TEST_F(ConsoleSequenceTest, RunsToItsEndWithTheOperatorStepResumedByTheSocket)
{
    const std::string byteLog = scratch.file("bytes.log");
    SimulatorProcess simulator({"--verbose", "--byte-log", byteLog});
    startConsole(simulator);
    const std::string path = twoChannelSequence(scratch);
    ASSERT_EQ(errorOf(client->call(command({"run_sequence", path.c_str()}))), QStringLiteral("success"));
    ASSERT_TRUE(nextEvent("sequence_step", "waiting for the operator"));
    const QJsonObject waiting = sequenceState();
    EXPECT_EQ(waiting[QStringLiteral("step")], QStringLiteral("3"));
    EXPECT_EQ(waiting[QStringLiteral("operator")], text(OPERATOR_TEXT));
    ASSERT_EQ(errorOf(client->call(command({"resume"}))), QStringLiteral("success"));
    const auto ended = nextEvent("sequence_ended");
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("completed"));
    dismissLastBox();

    HistoryReader reader = historyOnceEnded();
    expectTwoChannelSequenceRecorded(reader, simulator.log());
    expectTwoChannelSequenceWire(byteLog);
}

// A dose of 1 ml at 10 ml/min (6 s), a wait, the operator, and a dose that
// never comes: the pump's every run is one part of step 1.
std::string pausedSequence(const ScratchFolder& scratch)
{
    const std::string path = scratch.file("paused.sequence.json");
    std::ofstream(path) << R"({"sequence": 1, "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}},
        "steps": [{"dose": {"A": {"flow rate": "10", "flow unit": "ml/min", "target mode": "T_Volume",
                                  "target value": "1", "target unit": "ml"}}},
                  {"wait": "2"}, {"operator": "Go on."}, {"dose": {"A": {"flow rate": "10", "flow unit": "ml/min",
                  "target mode": "Duration", "target value": "1", "target unit": "Second"}}}]})";
    return path;
}

// Paused through the socket at random moments of a T_Volume dose and resumed,
// the step's parts add up to its target within 0.1 % plus the pump's rounding
// of the last part to whole seconds, by the simulator's own count; a pause
// during the wait holds it; the operator step does not go on by itself; STOP
// ends the whole sequence, told before its box is dismissed.
TEST_F(ConsoleSequenceTest, PausedAndResumedAtRandomMoments)
{
    constexpr int PAUSES = 3;
    constexpr double TARGET_UL = 1000;
    constexpr auto LOOK = std::chrono::seconds(3);  // longer than the wait
    const char* const given = std::getenv("PUMP_PAUSE_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (PUMP_PAUSE_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 1000);
    const std::string byteLog = scratch.file("bytes.log");
    SimulatorProcess simulator({"--verbose", "--byte-log", byteLog});
    startConsole(simulator);
    const std::string path = pausedSequence(scratch);
    ASSERT_EQ(errorOf(client->call(command({"run_sequence", path.c_str()}))), QStringLiteral("success"));
    ASSERT_TRUE(nextEvent("sequence_step", "running"));
    for (int i = 0; i < PAUSES; ++i) {
        QTest::qWait(moment(random));
        if (const QString refused = errorOf(client->call(command({"pause"}))); refused != QStringLiteral("success")) {
            // Says how the sequence ended before the pause came.
            const auto ended = nextEvent("sequence_ended", nullptr, 0);
            FAIL() << "pause refused: " << refused.toStdString() << "; sequence ended: "
                   << (ended ? (*ended)[QStringLiteral("outcome")].toString().toStdString() : "no") << "; seed " << seed
                   << "\n" << simulator.log();
        }
        const auto paused = nextEvent("sequence_step", "paused");
        ASSERT_TRUE(paused) << "seed " << seed;
        ASSERT_EQ((*paused)[QStringLiteral("step")], QStringLiteral("1")) << "seed " << seed;
        ASSERT_EQ(errorOf(client->call(command({"resume"}))), QStringLiteral("success"));
    }
    ASSERT_TRUE(nextEvent("sequence_step", "done"));

    const auto runs = simulatorRuns(simulator.log());
    ASSERT_EQ(runs.size(), std::size_t(PAUSES + 1)) << simulator.log();
    PumpChannelSettings values;
    applyDefaults(values);
    values.syringeDiameter = "14.5";
    values.flowRate = "10";
    values.flowUnit = "ml/min";
    double counted = 0;
    for (const auto& run : runs)
        counted += countedMicrolitres(run[0], values);
    const double rounding = 0.5 * *flowMicrolitresPerSecond(values) * 1763.4277225000003 / 1763;
    std::printf("%d pauses: the simulator moved %.3f ul of the %.0f ul target\n", PAUSES, counted, TARGET_UL);
    EXPECT_NEAR(counted, TARGET_UL, 0.001 * TARGET_UL + rounding) << "seed " << seed;

    // The wait, paused, holds: it neither ends nor lets the next step begin.
    ASSERT_TRUE(nextEvent("sequence_step", "waiting"));
    ASSERT_EQ(errorOf(client->call(command({"pause"}))), QStringLiteral("success"));
    ASSERT_TRUE(nextEvent("sequence_step", "paused"));
    EXPECT_FALSE(nextEvent("sequence_step", nullptr, int(std::chrono::milliseconds(LOOK).count())));
    EXPECT_EQ(sequenceState()[QStringLiteral("state")], QStringLiteral("paused"));
    ASSERT_EQ(errorOf(client->call(command({"resume"}))), QStringLiteral("success"));
    ASSERT_TRUE(nextEvent("sequence_step", "done"));

    // The operator step waits for a resume however long it takes.
    ASSERT_TRUE(nextEvent("sequence_step", "waiting for the operator"));
    EXPECT_FALSE(nextEvent("sequence_step", nullptr, int(std::chrono::milliseconds(LOOK).count())));
    EXPECT_EQ(sequenceState()[QStringLiteral("state")], QStringLiteral("waiting for the operator"));

    const std::size_t startsBeforeStop = occurrences(readAll(byteLog), "in 15\n");
    ASSERT_EQ(errorOf(client->call(command({"stop"}))), QStringLiteral("success"));
    const auto ended = nextEvent("sequence_ended");
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("stopped"));
    // Told while its box still waits for OK.
    EXPECT_EQ(client->call(command({"get_state"}))[QStringLiteral("data")][QStringLiteral("message")],
              QStringLiteral("Program Terminated"));
    dismissLastBox();
    EXPECT_EQ(occurrences(readAll(byteLog), "in 15\n"), startsBeforeStop);
    EXPECT_EQ(historyOnceEnded().jobs().front().outcomeText(), "stopped");
}

// STOP during a dose is the job's STOP: the pump stops, the sequence ends as
// stopped while the job's box waits for OK, and no later step begins.
TEST_F(ConsoleSequenceTest, StopDuringADoseEndsTheWholeSequence)
{
    const std::string byteLog = scratch.file("bytes.log");
    SimulatorProcess simulator({"--verbose", "--byte-log", byteLog});
    startConsole(simulator);
    const std::string path = pausedSequence(scratch);
    ASSERT_EQ(errorOf(client->call(command({"run_sequence", path.c_str()}))), QStringLiteral("success"));
    ASSERT_TRUE(nextEvent("sequence_step", "running"));
    ASSERT_EQ(errorOf(client->call(command({"stop"}))), QStringLiteral("success"));
    const auto ended = nextEvent("sequence_ended");
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("stopped"));
    EXPECT_FALSE(client->call(command({"get_state"}))[QStringLiteral("data")][QStringLiteral("message")].isNull());
    dismissLastBox();
    EXPECT_EQ(occurrences(readAll(byteLog), "in 15\n"), 1u);
    EXPECT_EQ(historyOnceEnded().jobs().front().outcomeText(), "stopped");
}

} // namespace
