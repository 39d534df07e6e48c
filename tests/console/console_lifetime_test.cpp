// A console that goes while its job is under way: the job ends before anything
// of the console is gone, and a pump still moving is told to stop.
#include "history_writer.h"
#include "job_history_console.h"
#include "job_thread.h"
#include "pump_protocol.h"
#include "simulated_pump_port.h"

#include "case_name.h"
#include "console_fixture.h"

#include <QTemporaryDir>

#include <chrono>

using namespace ConsoleLayout;
using namespace std::chrono_literals;

namespace {

QMessageBox* visibleMessage(QWidget& console)
{
    for (QMessageBox* box : console.findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

struct LifetimeCase {
    const char* name;
    std::array<double, 2> startMm;
    bool pumpSwitchedOff;                                // the job waits on the line until woken
    std::function<void(const ConsoleWidgets&)> start;    // the operator's clicks
    std::function<bool(PumpConsoleDialog&)> goesWhen;     // the console goes once this holds
};

// Channel A alone: 4.61 mm at 1 ml/hr for 2 minutes, about 2 mm of stroke.
void runOfA(const ConsoleWidgets& w)
{
    w.click(CHANNEL_CHECK_B);
    typeInto(w.edit(SYRINGE_DIAMETER_A), QStringLiteral("4.61"));
    typeInto(w.edit(FLOW_RATE_A), QStringLiteral("1"));
    pick(w.list(FLOW_UNIT_A), QStringLiteral("ml/hr"));
    typeInto(w.edit(TARGET_VALUE_A), QStringLiteral("2"));
    w.click(RUN_BUTTON);
}

bool messageOpen(PumpConsoleDialog& console)
{
    return visibleMessage(console) != nullptr;
}

class ConsoleGoesDuringAJob : public testing::TestWithParam<LifetimeCase> {};

TEST_P(ConsoleGoesDuringAJob, JobEndsFirst)
{
    const LifetimeCase& c = GetParam();
    SimulatedPumpPort port{[&] {
        PumpControllerOptions options;
        options.startMm = c.startMm;
        return options;
    }()};
    if (c.pumpSwitchedOff)
        port.at(50ms, [&port] { port.pump().powerOff(); });
    JobThread link(port);
    auto console = std::make_unique<PumpConsoleDialog>(link);
    console->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));
    c.start(ConsoleWidgets(console.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.goesWhen(*console); }, 5000));

    console.reset();
    link.waitUntilIdle();
    if (c.pumpSwitchedOff) {
        EXPECT_EQ(port.sentBytes().back(), CMD_STOP);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleGoesDuringAJob,
    testing::Values(
        LifetimeCase{.name = "HomeWithItsMessageOpen",
                     .startMm = {1, 1},
                     .pumpSwitchedOff = false,
                     .start = [](const ConsoleWidgets& w) { w.click(HOME_BUTTON); },
                     .goesWhen = messageOpen},
        LifetimeCase{.name = "RunWithItsMessageOpen",
                     .startMm = {59.5, 0},
                     .pumpSwitchedOff = false,
                     .start = runOfA,
                     .goesWhen = messageOpen},
        LifetimeCase{.name = "RunWaitingOnThePump",
                     .startMm = {10, 10},
                     .pumpSwitchedOff = true,
                     .start = runOfA,
                     .goesWhen =
                         [](PumpConsoleDialog& console) {
                             return ConsoleWidgets(&console).label(STATUS_A)->text() == QStringLiteral("Moving Forward");
                         }}),
    CaseName());

// The run history goes before the console does (at the program's end): the
// console stays whole, and a job started after that still shows on it.
TEST(ConsoleWithoutItsHistory, StillShowsTheJobsThatCome)
{
    SimulatedPumpPort port;
    JobThread link(port);
    PumpConsoleDialog console(link);
    {
        QTemporaryDir folder;
        HistoryWriter writer(folder.filePath(QStringLiteral("history.jsonl")).toStdString(), {}, "");
        JobHistoryConsole history(console.jobBridge(), writer, [] { return JobStart{}; });
        console.setJobHistory(history, history);
        console.endJobHistory();
    }
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    MessageBoxCatcher boxes;
    const ConsoleWidgets w(&console);

    w.click(HOME_BUTTON);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.empty(); }, 10000));
    EXPECT_EQ(boxes.texts.front(), "Program Completed");
    EXPECT_EQ(w.label(STATUS_A)->text(), QStringLiteral("Program Completed"));
}

} // namespace
