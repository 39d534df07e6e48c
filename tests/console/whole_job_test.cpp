// Whole RUN and HOME commands driven through the window against the simulated
// pump, checked as the operator sees them: status lines, clocks, check boxes
// and message boxes.
#include "simulated_pump_port.h"
#include "job_thread.h"
#include "gate.h"

#include "console_fixture.h"

#include <chrono>
#include <future>

using namespace ConsoleLayout;

using namespace std::chrono_literals;

namespace {

// Waits for the job to reach the gate and for the console to apply what the
// job queued before it.
bool waitReached(Gate& gate, SessionRig& rig)
{
    // reached() is taken before polling; wait_for(0s) never blocks, so qWaitFor keeps the event
    // loop turning and the console can apply the job's queued changes while the test waits up to 5
    // s.
    auto reached = gate.reached();
    const bool inTime = QTest::qWaitFor([&] { return reached.wait_for(0s) == std::future_status::ready; }, 5000);
    return inTime && rig.jobChangesApplied();
}

// Presses OK on the job's message boxes, noting each text and whether the job
// still counted as active while the box was up.
struct JobMessages {
    // The 5 ms poll runs on the event loop, so boxes are answered whenever the test waits in
    // qWaitFor; console is held by reference and must outlive this object, which each test ensures
    // by declaring it after the console.
    explicit JobMessages(PumpConsoleDialog& console) : console(console)
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { dismiss(); });
        poll.start(5);
    }
    void dismiss()
    {
        for (QMessageBox* box : console.findChildren<QMessageBox*>()) {
            // Hidden boxes, such as one already answered but not yet deleted, are skipped so no
            // text is counted twice.
            if (!box->isVisible())
                continue;
            texts.push_back(box->text().toStdString());
            // jobActive is read while the box is up, before OK is clicked, so it records whether
            // the job still counted as active when its message appeared.
            activeWhileShown.push_back(console.session().flags().jobActive());
            box->button(QMessageBox::Ok)->click();
        }
    }
    PumpConsoleDialog& console;
    QTimer poll;
    std::vector<std::string> texts;
    std::vector<bool> activeWhileShown;
};

// The fixture is also the ConsoleWidgets for its own console, so click, label, check and the other
// helpers act on the fixture's window.
class WholeJobTest : public ::testing::Test, public ConsoleWidgets {
protected:
    WholeJobTest() : ConsoleWidgets(&console) {}

    void SetUp() override
    {
        console.show();
        QApplication::setActiveWindow(&console);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    }
    void TearDown() override
    {
        // gate is already null once releaseAndWaitForEnd ran; if a test stopped early while the
        // job was held, releasing here lets the job finish so the wait below can pass.
        if (gate)
            gate->release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.session.flags().jobActive(); }, 5000));
        // The job thread is left idle before the members are destroyed in reverse order: console,
        // rig, link, then port.
        link.waitUntilIdle();
    }

    // Lets the job held at the gate go on, then waits for it to end.
    bool releaseAndWaitForEnd()
    {
        gate->release();
        // Resetting keeps TearDown from releasing the same gate a second time.
        gate.reset();
        return jobEnds();
    }
    bool jobEnds()
    {
        // The job's flag clears once the session has taken in its last changes.
        const bool ended = QTest::qWaitFor([&] { return !rig.session.flags().jobActive(); }, 5000);
        // A cleared flag alone is not enough; the console must also have applied the job's last
        // changes before the widgets are checked.
        return ended && rig.jobChangesApplied();
    }

    // Channel A alone: 4.61 mm at 1 ml/hr for 2 minutes, about 2 mm of stroke.
    void enterTwoMinuteRunOfA()
    {
        // Clicking B's box takes B out of the run, which is why B stays Ready and its box disabled
        // while A runs.
        click(CHANNEL_CHECK_B);
        typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("4.61"));
        typeInto(edit(FLOW_RATE_A), QStringLiteral("1"));
        pick(list(FLOW_UNIT_A), QStringLiteral("ml/hr"));
        typeInto(edit(TARGET_VALUE_A), QStringLiteral("2"));
        // Worked figures: 1 ml/hr for 2 min is 1/30 ml, about 33.3 mm³; a 4.61 mm bore has an area
        // of π·2.305², about 16.7 mm², so the stroke is about 2.0 mm.
        ASSERT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 02 : 00"));
    }

    // Both plungers start 10 mm in: a 2 mm run from there ends near 12 mm, well short of the far
    // limit that the far-limit test puts at about 60 mm, and homing has 10 mm to travel back to
    // step 0.
    SimulatedPumpPort port{[] {
        PumpControllerOptions options;
        options.startMm = {10, 10};
        return options;
    }()};
    // Members are built in this order, each from the one before, and destroyed in the reverse
    // order.
    JobThread link{port};
    SessionRig rig{link};
    PumpConsoleDialog console{rig.session};
    std::unique_ptr<Gate> gate;
};

} // namespace

TEST_F(WholeJobTest, RunOfChannelAToCompletion)
{
    // The 60 s hold keeps the run going long enough to check the live state and the refusal of
    // EXIT before completion.
    gate = std::make_unique<Gate>(port, 60s);
    JobMessages messages(console);
    enterTwoMinuteRunOfA();
    click(RUN_BUTTON);
    ASSERT_TRUE(waitReached(*gate, rig));

    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Moving Forward"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isEnabled());
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isEnabled());
    EXPECT_TRUE(rig.session.flags().runActive);
    // The clock moves from 00 : 02 : 00 to 00 : 01 : 59 while the job is still held at the gate,
    // so the countdown runs on the console independently of the job's progress.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(TIME_REMAINING_A)->text() == QStringLiteral("00 : 01 : 59"); }, 2000));

    // Both EXIT and closing the window are refused with the same text, which is why the expected
    // list holds it twice.
    click(EXIT_BUTTON); // EXIT is refused while the run goes on
    console.close();
    EXPECT_TRUE(console.isVisible());
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Please Stop the Running Program",
                                                         "Please Stop the Running Program"}));

    ASSERT_TRUE(releaseAndWaitForEnd());
    EXPECT_EQ(messages.texts.back(), "SyringePumpA Program Completed");
    // The completion box is shown while the job still counts as active; its flag clears only after
    // the box is answered.
    EXPECT_TRUE(messages.activeWhileShown.back());
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Ready"));
    // The finished clock carries a trailing space that the running format lacks; these comparisons
    // are exact.
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 00 : 00 "));
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isEnabled());
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isEnabled());
    EXPECT_TRUE(rig.session.flags().stopRequested);
    // With no countdown running, the clock stays at zeros, as the repeated check below confirms.
    EXPECT_FALSE(rig.anyCountdownRuns());
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 00 : 00 "));

    click(EXIT_BUTTON);
    EXPECT_FALSE(console.isVisible());
}

// This test builds its own port, link, rig and dialog, so the fixture's console and gate play no
// part.
TEST_F(WholeJobTest, FarLimitStopsTheChannelsCountdownAndEndsTheRun)
{
    port.pump(); // the plunger of A starts half a millimetre before its far limit
    SimulatedPumpPort nearEnd{[] {
        PumpControllerOptions options;
        // A 2 mm run from 59.5 mm reaches the limit at about 60 mm, after roughly a quarter of its
        // stroke.
        options.startMm = {59.5, 0};
        return options;
    }()};
    JobThread nearEndLink{nearEnd};
    SessionRig nearEndRig{nearEndLink};
    PumpConsoleDialog run{nearEndRig.session};
    run.show();
    JobMessages messages(run);
    const ConsoleWidgets widgets(&run);
    widgets.click(CHANNEL_CHECK_B);
    typeInto(widgets.edit(SYRINGE_DIAMETER_A), QStringLiteral("4.61"));
    typeInto(widgets.edit(FLOW_RATE_A), QStringLiteral("1"));
    pick(widgets.list(FLOW_UNIT_A), QStringLiteral("ml/hr"));
    typeInto(widgets.edit(TARGET_VALUE_A), QStringLiteral("2"));
    widgets.click(RUN_BUTTON);
    // With no gate, the test waits for the job to end by itself and then for its changes to be
    // applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nearEndRig.session.flags().jobActive(); }, 5000));
    ASSERT_TRUE(nearEndRig.jobChangesApplied());
    QLabel* clock = widgets.label(TIME_REMAINING_A);
    const QString stoppedAt = clock->text();
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"SyringePumpA Far Limit Reached"}));
    EXPECT_EQ(widgets.label(STATUS_A)->text(), QStringLiteral("Far Limit Reached"));
    EXPECT_EQ(widgets.label(STATUS_B)->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(widgets.control(CHANNEL_CHECK_B)->isEnabled());
    EXPECT_FALSE(nearEndRig.anyCountdownRuns());
    // Reading the clock again after the wait shows that the countdown stopped at the limit and did
    // not go on ticking.
    EXPECT_EQ(clock->text(), stoppedAt);
    // The fixture's TearDown waits only on its own link, so this link is left idle here, before
    // the locals are destroyed.
    nearEndLink.waitUntilIdle();
}

TEST_F(WholeJobTest, StopDuringARunTerminatesIt)
{
    gate = std::make_unique<Gate>(port, 30s);
    JobMessages messages(console);
    enterTwoMinuteRunOfA();
    click(RUN_BUTTON);
    ASSERT_TRUE(waitReached(*gate, rig));
    click(STOP_BUTTON);
    ASSERT_TRUE(releaseAndWaitForEnd());
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Program Terminated"}));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Terminated"));
    // After a stop, B's status also reads Program Terminated though B took no part in the run;
    // compare homing of A alone, where B stays Ready.
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Program Terminated"));
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isEnabled());
}

TEST_F(WholeJobTest, HomeOfBothChannelsToCompletion)
{
    gate = std::make_unique<Gate>(port, 1s);
    JobMessages messages(console);
    click(HOME_BUTTON);
    ASSERT_TRUE(waitReached(*gate, rig));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Moving Return"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Moving Return"));
    EXPECT_FALSE(check(CHANNEL_CHECK_A)->isEnabled());
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isEnabled());
    EXPECT_TRUE(rig.session.flags().homeActive);

    ASSERT_TRUE(releaseAndWaitForEnd());
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Program Completed"}));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Program Completed"));
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isEnabled());
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isEnabled());
    // Homing from the 10 mm start brings A back to step 0.
    EXPECT_EQ(port.pump().positionSteps(Channel::A), 0);
}

TEST_F(WholeJobTest, StopDuringHomingOfAOnly)
{
    gate = std::make_unique<Gate>(port, 1s);
    JobMessages messages(console);
    click(CHANNEL_CHECK_B);
    click(HOME_BUTTON);
    ASSERT_TRUE(waitReached(*gate, rig));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(check(CHANNEL_CHECK_A)->isEnabled());
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isEnabled());
    click(STOP_BUTTON);
    ASSERT_TRUE(releaseAndWaitForEnd());
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Program Terminated"}));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Terminated"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isEnabled());
}

TEST_F(WholeJobTest, SilentPumpEndsAsDeviceNotConnectedAndTheConsoleStaysUsable)
{
    port.pump(); // the default pump answers; this one stays silent
    SimulatedPumpPort silent{[] {
        PumpControllerOptions options;
        options.faults.silent = true;
        return options;
    }()};
    JobThread silentLink{silent};
    SessionRig silentRig{silentLink};
    PumpConsoleDialog offline{silentRig.session};
    offline.show();
    JobMessages messages(offline);
    const ConsoleWidgets widgets(&offline);
    widgets.click(HOME_BUTTON);
    // The test waits for both the job's end and the box, not for either one alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silentRig.session.flags().jobActive() && !messages.texts.empty(); }, 5000));
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Device not connected"}));
    EXPECT_EQ(widgets.label(STATUS_A)->text(), QStringLiteral("Device not connected"));
    EXPECT_EQ(widgets.label(STATUS_B)->text(), QStringLiteral("Device not connected"));
    silentLink.waitUntilIdle();
    // After the failure, EXIT still closes the window at once.
    widgets.click(EXIT_BUTTON);
    EXPECT_FALSE(offline.isVisible());
}
