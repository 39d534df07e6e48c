// What a job thread does to the console: posted in order to the console thread,
// message boxes that keep the console usable while the job waits on them.
#include "console_fixture.h"

#include <atomic>
#include <thread>

using namespace ConsoleLayout;

namespace {

QMessageBox* visibleMessageBox(QWidget& console)
{
    for (QMessageBox* box : console.findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

} // namespace

using JobConsoleTest = ConsoleFixture;

TEST_F(JobConsoleTest, ChangesFromTheJobThreadTakeEffectInOrder)
{
    JobConsole& jobSide = console->jobBridge();
    std::thread job([&] {
        jobSide.setStatus(Channel::A, "Moving Forward");
        jobSide.enableCheckBox(Channel::B, false);
        jobSide.setStatus(Channel::B, "Moving Return");
        jobSide.setRemainingTime(Channel::A, "00 : 00 : 00 ");
        jobSide.setStatus(Channel::A, "Program Completed");
        jobSide.enableCheckBox(Channel::A, false);
    });
    job.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check(CHANNEL_CHECK_A)->isEnabled(); }, 2000));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Moving Return"));
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isEnabled());
}

TEST_F(JobConsoleTest, StatusLinesShowAnAmpersandLiterallyOnAAndAsAMnemonicOnB)
{
    console->jobBridge().setStatus(Channel::A, "R&D");
    console->jobBridge().setStatus(Channel::B, "R&D && co");
    ASSERT_TRUE(jobChangesApplied(*console));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("R&D"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("RD & co"));
}

TEST_F(JobConsoleTest, MessageWaitsForOkWhileTheConsoleKeepsItsInput)
{
    std::atomic<bool> returned{false};
    std::thread job([&] {
        static_cast<JobConsole&>(console->jobBridge()).showMessage("SyringePumpA Program Completed");
        returned = true;
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = visibleMessageBox(*console)) != nullptr; }, 2000));
    EXPECT_EQ(box->text(), QStringLiteral("SyringePumpA Program Completed"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);

    QTest::qWait(50);
    EXPECT_FALSE(returned);
    QApplication::setActiveWindow(console.get());
    typeInto(edit(TARGET_VALUE_A), QStringLiteral("5"));
    EXPECT_EQ(edit(TARGET_VALUE_A)->text(), QStringLiteral("5"));

    box->button(QMessageBox::Ok)->click();
    job.join();
    EXPECT_TRUE(returned);
}

TEST_F(JobConsoleTest, WaitingJobIsReleasedWhenTheConsoleGoes)
{
    std::thread job([&] { static_cast<JobConsole&>(console->jobBridge()).showMessage("Program Terminated"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleMessageBox(*console) != nullptr; }, 2000));
    console.reset();
    job.join();
    console = std::make_unique<PumpConsoleDialog>(link);
}

TEST_F(JobConsoleTest, SelectionIsReadSafelyWhileTheOperatorClicks)
{
    std::atomic<bool> stop{false};
    std::thread job([&] {
        while (!stop)
            (void)static_cast<const JobConsole&>(console->jobBridge()).selected(Channel::A);
    });
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(check(CHANNEL_CHECK_A), Qt::LeftButton);
    stop = true;
    job.join();
    EXPECT_EQ(console->jobBridge().selected(Channel::A), 1);
}

TEST_F(JobConsoleTest, ChangeIsAppliedAtTheConsolesNextPassWithoutWaitingForATimer)
{
    for (const char* text : {"Moving Forward", "Program Completed"}) {
        std::thread([&] { console->jobBridge().setStatus(Channel::A, text); }).join();
        QCoreApplication::processEvents();
        EXPECT_EQ(label(STATUS_A)->text(), QString::fromUtf8(text));
    }
}
