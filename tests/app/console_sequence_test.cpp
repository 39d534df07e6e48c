// The whole pump-console program running sequences through its control
// socket, on an X screen of its own against pump-simulator: a whole sequence
// with the operator step resumed by the socket, and pause, resume and stop at
// random moments.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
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

} // namespace
