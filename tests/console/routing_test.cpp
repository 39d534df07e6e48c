// Each operator event reaches its reaction, and writing the controls raises none.
#include "console_fixture.h"


using RoutingTest = ConsoleFixture;

TEST_F(RoutingTest, PickingASyringeProposesItsFlowRateAndBlanksTheDiameter)
{
    for (auto [volume, diameter, rate] : {std::tuple{1000, 1002, 1004}, std::tuple{1031, 1032, 1033}}) {
        SCOPED_TRACE(volume);
        typeInto(edit(diameter), QStringLiteral("4.6"));
        typeInto(edit(rate), QStringLiteral("9"));
        pick(list(volume), QStringLiteral("50ml"));
        EXPECT_EQ(edit(rate)->text(), QStringLiteral("3.277"));
        EXPECT_TRUE(edit(diameter)->text().isEmpty());
        typeInto(edit(diameter), QStringLiteral("4.6"));
        QTest::keyClick(list(volume), Qt::Key_Down); // the closed list, by keyboard
        EXPECT_EQ(edit(rate)->text(), QStringLiteral("2.757"));
        EXPECT_TRUE(edit(diameter)->text().isEmpty());
    }
}

TEST_F(RoutingTest, TargetAndFlowChangesRecomputeTheirChannelsClock)
{
    typeInto(edit(1007), QStringLiteral("5"));
    EXPECT_EQ(label(1012)->text(), QStringLiteral("00 : 05 : 00"));
    EXPECT_EQ(label(1037)->text(), QStringLiteral("00 : 00 : 00 "));
    pick(list(1013), QStringLiteral("Hour"));
    EXPECT_EQ(label(1012)->text(), QStringLiteral("05 : 00 : 00"));

    typeInto(edit(1034), QStringLiteral("1"));
    pick(list(1047), QStringLiteral("T_Volume"));
    EXPECT_EQ(list(1036)->count(), 2);
    EXPECT_EQ(list(1036)->currentText(), QStringLiteral("ml"));
    typeInto(edit(1033), QStringLiteral("7"));
    pick(list(1036), QStringLiteral("ul"));
    pick(list(1035), QStringLiteral("ul/min"));
    EXPECT_EQ(label(1037)->text(), QStringLiteral("00 : 00 : 09"));
    typeInto(edit(1033), QStringLiteral("1"));
    EXPECT_EQ(label(1037)->text(), QStringLiteral("00 : 01 : 00"));
    pick(list(1035), QStringLiteral("ul/hr"));
    EXPECT_EQ(label(1037)->text(), QStringLiteral("01 : 00 : 00"));

    pick(list(1046), QStringLiteral("T_Volume"));
    typeInto(edit(1004), QStringLiteral("0.5"));
    pick(list(1005), QStringLiteral("ml/hr"));
    EXPECT_EQ(label(1012)->text(), QStringLiteral("10 : 00 : 00")); // 5 ml at 0.5 ml/hr
}

TEST_F(RoutingTest, DiameterEditsRunNothing)
{
    typeInto(edit(1007), QStringLiteral("5"));
    console->readControls();
    const DosingState before = console->state();
    typeInto(edit(1002), QStringLiteral("12.5"));
    typeInto(edit(1032), QStringLiteral("3"));
    console->readControls();
    EXPECT_EQ(console->state().record(Channel::A).timeRemaining, before.record(Channel::A).timeRemaining);
    EXPECT_EQ(console->state().record(Channel::A).flowRate, before.record(Channel::A).flowRate);
    EXPECT_EQ(console->state().record(Channel::B), [&] {
        PumpChannelSettings b = before.record(Channel::B);
        b.syringeDiameter = "3";
        return b;
    }());
}

TEST_F(RoutingTest, WritingTheRecordsRaisesNoReaction)
{
    PumpChannelSettings& a = console->state().record(Channel::A);
    a.targetValue = "7";
    a.flowRate = "2";
    a.syringeVolume = "3ml";
    a.targetMode = "T_Volume";
    console->writeControls();
    EXPECT_EQ(label(1012)->text(), QStringLiteral("00 : 00 : 00 "));
    EXPECT_EQ(edit(1004)->text(), QStringLiteral("2"));
    EXPECT_EQ(list(1013)->count(), 3); // no target-mode swap
}

TEST_F(RoutingTest, RunRefusalIsShownAndStartsNothing)
{
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(1009), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please Enter the Valuable Parameters Of Syringe Pump A"}));
    EXPECT_TRUE(link.jobs.empty());
    EXPECT_FALSE(console->flags().stopRequested);
}

TEST_F(RoutingTest, RunGoAheadStartsARunJobWithThePlans)
{
    MessageBoxCatcher boxes;
    QTest::mouseClick(check(1029), Qt::LeftButton);
    typeInto(edit(1002), QStringLiteral("4.61"));
    typeInto(edit(1004), QStringLiteral("1"));
    pick(list(1005), QStringLiteral("ml/hr"));
    typeInto(edit(1007), QStringLiteral("2"));
    QTest::mouseClick(button(1009), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(link.jobs.size(), 1u);
    EXPECT_TRUE(console->flags().runActive);
    EXPECT_EQ(console->state().plan(Channel::A).durationSeconds, 120u);
    EXPECT_EQ(label(1012)->text(), QStringLiteral("00 : 02 : 00"));
}

TEST_F(RoutingTest, HomeStartsAJobOrShowsItsRefusal)
{
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(1008), Qt::LeftButton);
    EXPECT_EQ(link.jobs.size(), 1u);
    EXPECT_TRUE(console->flags().homeActive);
    QTest::mouseClick(button(1008), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"One Program Already Running"}));
    EXPECT_EQ(link.jobs.size(), 1u);
}

TEST_F(RoutingTest, StopRaisesTheRequestOnlyWhileAJobRuns)
{
    console->flags().stopRequested = false;
    QTest::mouseClick(button(1010), Qt::LeftButton);
    EXPECT_FALSE(console->flags().stopRequested);
    console->flags().homeActive = true;
    QTest::mouseClick(button(1010), Qt::LeftButton);
    EXPECT_TRUE(console->flags().stopRequested);
}

TEST_F(RoutingTest, FileButtonsDoNothingUntilTheCommandsAreSet)
{
    for (int id : {1051, 1049, 1050})
        QTest::mouseClick(button(id), Qt::LeftButton);
    console->readControls();
    EXPECT_EQ(console->state().record(Channel::A).syringeVolume, "10ul");
}

TEST_F(RoutingTest, TimerTicksCountTheirChannelDown)
{
    typeInto(edit(1034), QStringLiteral("3"));
    pick(list(1036), QStringLiteral("Second"));
    ASSERT_EQ(label(1037)->text(), QStringLiteral("00 : 00 : 03"));
    console->jobBridge().startTimer(Channel::B);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(1037)->text() == QStringLiteral("00 : 00 : 02"); }, 1500));
    console->jobBridge().stopTimer(Channel::B);
    QTest::qWait(1200);
    EXPECT_EQ(label(1037)->text(), QStringLiteral("00 : 00 : 02"));
    EXPECT_EQ(label(1012)->text(), QStringLiteral("00 : 00 : 00 "));
}
