// Each operator event reaches its reaction, and drawing the session's values raises none.
#include "console_fixture.h"

#include <QSignalSpy>

#include "case_name.h"

using namespace ConsoleLayout;


using RoutingTest = ConsoleFixture;

// Holds one channel's control ids, so the same test body runs on panel A and on panel B.
struct PanelCase {
    const char* name;
    int volume;
    int diameter;
    int rate;
};

class SyringePick : public ConsoleFixture, public testing::WithParamInterface<PanelCase> {};

TEST_P(SyringePick, ProposesItsFlowRateAndBlanksTheDiameter)
{
    const auto [name, volume, diameter, rate] = GetParam();
    typeInto(edit(diameter), QStringLiteral("4.6"));
    typeInto(edit(rate), QStringLiteral("9"));
    // Picking 50ml proposes 3.277 as the flow rate and empties the diameter typed before.
    pick(list(volume), QStringLiteral("50ml"));
    EXPECT_EQ(edit(rate)->text(), QStringLiteral("3.277"));
    EXPECT_TRUE(edit(diameter)->text().isEmpty());
    typeInto(edit(diameter), QStringLiteral("4.6"));
    // Key_Down on the closed list moves to the next size. That pick must run the same reaction,
    // proposing 2.757 and blanking the diameter again.
    QTest::keyClick(list(volume), Qt::Key_Down); // the closed list, by keyboard
    EXPECT_EQ(edit(rate)->text(), QStringLiteral("2.757"));
    EXPECT_TRUE(edit(diameter)->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Panels, SyringePick, testing::Values(
    PanelCase{"A", SYRINGE_VOLUME_A, SYRINGE_DIAMETER_A, FLOW_RATE_A},
    PanelCase{"B", SYRINGE_VOLUME_B, SYRINGE_DIAMETER_B, FLOW_RATE_B}), CaseName());

TEST_F(RoutingTest, TargetAndFlowChangesRecomputeTheirChannelsClock)
{
    typeInto(edit(TARGET_VALUE_A), QStringLiteral("5"));
    // A target of 5 in the default unit shows as five minutes, then as five hours in Hour. B,
    // untouched, keeps the zero form with its trailing space.
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 05 : 00"));
    EXPECT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("00 : 00 : 00 "));
    pick(list(TARGET_UNIT_A), QStringLiteral("Hour"));
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("05 : 00 : 00"));

    typeInto(edit(TARGET_VALUE_B), QStringLiteral("1"));
    pick(list(TARGET_MODE_B), QStringLiteral("T_Volume"));
    // Switching B to T_Volume leaves two target units, with ml selected.
    EXPECT_EQ(list(TARGET_UNIT_B)->count(), 2);
    EXPECT_EQ(list(TARGET_UNIT_B)->currentText(), QStringLiteral("ml"));
    typeInto(edit(FLOW_RATE_B), QStringLiteral("7"));
    pick(list(TARGET_UNIT_B), QStringLiteral("ul"));
    pick(list(FLOW_UNIT_B), QStringLiteral("ul/min"));
    // 1 ul at 7 ul/min is about 8.6 s, shown as 9 s. At 1 ul/min it is 60 s, and at 1 ul/hr one
    // hour.
    EXPECT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("00 : 00 : 09"));
    typeInto(edit(FLOW_RATE_B), QStringLiteral("1"));
    EXPECT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("00 : 01 : 00"));
    pick(list(FLOW_UNIT_B), QStringLiteral("ul/hr"));
    EXPECT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("01 : 00 : 00"));

    pick(list(TARGET_MODE_A), QStringLiteral("T_Volume"));
    typeInto(edit(FLOW_RATE_A), QStringLiteral("0.5"));
    pick(list(FLOW_UNIT_A), QStringLiteral("ml/hr"));
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("10 : 00 : 00")); // 5 ml at 0.5 ml/hr
}

TEST_F(RoutingTest, DiameterEditsRunNothing)
{
    typeInto(edit(TARGET_VALUE_A), QStringLiteral("5"));
    // Both channels' shown values are snapshotted before the diameters are edited.
    const ShownChannel beforeA = session().shown(Channel::A);
    const ShownChannel beforeB = session().shown(Channel::B);
    typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("12.5"));
    typeInto(edit(SYRINGE_DIAMETER_B), QStringLiteral("3"));
    EXPECT_EQ(session().shown(Channel::A).timeRemaining, beforeA.timeRemaining);
    // A diameter edit recomputes neither the clock nor the flow rate. On B only the diameter value
    // itself changes.
    EXPECT_EQ(session().shown(Channel::A).value(FLOW_RATE_FIELD), beforeA.value(FLOW_RATE_FIELD));
    ShownChannel b = beforeB;
    b.values[DIAMETER_FIELD] = "3";
    EXPECT_EQ(session().shown(Channel::B).values, b.values);
    EXPECT_EQ(session().shown(Channel::B).timeRemaining, b.timeRemaining);
}

// What the session writes (here a client's syringe and target mode, with
// their own reactions) is drawn with the controls' signals blocked: no
// reaction of the window's runs a second time.
TEST_F(RoutingTest, DrawingTheSessionsValuesRaisesNoReaction)
{
    QSignalSpy typed(edit(FLOW_RATE_A), &QLineEdit::textChanged);
    QSignalSpy picked(static_cast<ConsoleList*>(list(TARGET_MODE_A)), &ConsoleList::selectionChanged);
    QSignalSpy unitPicked(static_cast<ConsoleList*>(list(TARGET_UNIT_A)), &ConsoleList::selectionChanged);
    // The values are written through the session, as a client would write them, not typed into the
    // controls.
    ASSERT_TRUE(session().set(Channel::A, CHANNEL_FIELDS[SYRINGE_SIZE_FIELD], "3ml").ok());
    ASSERT_TRUE(session().set(Channel::A, CHANNEL_FIELDS[TARGET_MODE_FIELD], "T_Volume").ok());
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("0.288"));
    EXPECT_EQ(list(TARGET_MODE_A)->currentText(), QStringLiteral("T_Volume"));
    EXPECT_EQ(list(TARGET_UNIT_A)->count(), 2);
    // Each spy must count zero: the window drew the new values with the controls' signals blocked.
    EXPECT_EQ(typed.count(), 0);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(unitPicked.count(), 0);
}

TEST_F(RoutingTest, RunRefusalIsShownAndStartsNothing)
{
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(RUN_BUTTON), Qt::LeftButton);
    // With nothing entered on A, RUN shows this message and posts no job.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please Enter the Valuable Parameters Of Syringe Pump A"}));
    EXPECT_TRUE(link.jobs.empty());
    EXPECT_FALSE(session().flags().stopRequested);
}

TEST_F(RoutingTest, RunGoAheadStartsARunJobWithThePlans)
{
    MessageBoxCatcher boxes;
    // Unchecking channel B leaves only A's parameters to be valid.
    QTest::mouseClick(check(CHANNEL_CHECK_B), Qt::LeftButton);
    typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("4.61"));
    typeInto(edit(FLOW_RATE_A), QStringLiteral("1"));
    pick(list(FLOW_UNIT_A), QStringLiteral("ml/hr"));
    typeInto(edit(TARGET_VALUE_A), QStringLiteral("2"));
    QTest::mouseClick(button(RUN_BUTTON), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(link.jobs.size(), 1u);
    EXPECT_TRUE(session().flags().runActive);
    // Target 2 in the default minutes gives 2 × 60 = 120 s. The flow rate does not enter a
    // duration target.
    EXPECT_EQ(session().state().plan(Channel::A).durationSeconds, 120u);
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 02 : 00"));
}

TEST_F(RoutingTest, HomeStartsAJobOrShowsItsRefusal)
{
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(HOME_BUTTON), Qt::LeftButton);
    EXPECT_EQ(link.jobs.size(), 1u);
    EXPECT_TRUE(session().flags().homeActive);
    // A second HOME while the first job is active is refused with the already-running text, and no
    // second job is posted.
    QTest::mouseClick(button(HOME_BUTTON), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"One Program Already Running"}));
    EXPECT_EQ(link.jobs.size(), 1u);
}

TEST_F(RoutingTest, StopRaisesTheRequestOnlyWhileAJobRuns)
{
    // A refused RUN clears the stop request, as RUN always does first.
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(RUN_BUTTON), Qt::LeftButton);
    // STOP with no job under way leaves the request down.
    QTest::mouseClick(button(STOP_BUTTON), Qt::LeftButton);
    EXPECT_FALSE(session().flags().stopRequested);
    // With a job held active, the same click raises the request.
    startHeldJob();
    QTest::mouseClick(button(STOP_BUTTON), Qt::LeftButton);
    EXPECT_TRUE(session().flags().stopRequested);
}

TEST_F(RoutingTest, FileButtonsDoNothingUntilTheCommandsAreSet)
{
    for (int id : {LOAD_BUTTON, SAVE_BUTTON, SAVE_AS_BUTTON})
        QTest::mouseClick(button(id), Qt::LeftButton);
    // With no file commands set, the three buttons leave the default syringe size and the "temp"
    // program path untouched.
    EXPECT_EQ(session().shown(Channel::A).value(SYRINGE_SIZE_FIELD), "10ul");
    EXPECT_EQ(session().programFile().currentProgramPath(), "temp");
}

TEST_F(RoutingTest, TimerTicksCountTheirChannelDown)
{
    typeInto(edit(TARGET_VALUE_B), QStringLiteral("3"));
    pick(list(TARGET_UNIT_B), QStringLiteral("Second"));
    ASSERT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("00 : 00 : 03"));
    // moving() starts B's countdown, which must tick from 3 to 2 seconds within 1.5 s.
    session().jobEvents().moving(Channel::B);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(TIME_REMAINING_B)->text() == QStringLiteral("00 : 00 : 02"); }, 1500));
    // stopped() halts the countdown, which keeps the remaining 2 seconds, and channel A is never
    // touched.
    session().jobEvents().stopped(Channel::B, std::nullopt);
    ASSERT_TRUE(rig.jobChangesApplied());
    EXPECT_FALSE(rig.anyCountdownRuns());
    EXPECT_EQ(label(TIME_REMAINING_B)->text(), QStringLiteral("00 : 00 : 02"));
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 00 : 00 "));
}
