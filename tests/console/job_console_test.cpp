// What a job thread tells the session reaches the window in order, on the
// window's thread; a message box keeps the console usable while the job waits
// on it.
#include "console_fixture.h"

#include <QTableWidget>

#include <atomic>
#include <fstream>
#include <thread>

#include "scratch_folder.h"

using namespace ConsoleLayout;

namespace {

// Walks every QMessageBox below the console, nested ones included, and returns the first one that
// is visible. Boxes that exist but are hidden are skipped, and nullptr means no box is showing.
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
    // The job-event side is called straight from a plain std::thread, while the test thread owns
    // the window, so each change has to cross over to the window's thread.
    JobEvents& jobSide = session().jobEvents();
    std::thread job([&] {
        jobSide.status(Channel::A, "Moving Forward");
        jobSide.checkBox(Channel::B, false);
        jobSide.status(Channel::B, "Moving Return");
        jobSide.remainingTime(Channel::A, "00 : 00 : 00 ");
        jobSide.status(Channel::A, "Program Completed");
        jobSide.checkBox(Channel::A, false);
    });
    job.join();
    // The last change sent, unchecking channel A, is the one waited for. If the changes arrive in
    // order, all the earlier ones have been applied once A's box is disabled, so the later checks
    // need no wait of their own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check(CHANNEL_CHECK_A)->isEnabled(); }, 2000));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("Moving Return"));
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isEnabled());
}

// The same text is drawn differently per channel: A shows "R&D" as is, while on B a single & is
// taken as a mnemonic and dropped and "&&" becomes one "&", so "R&D && co" shows as "RD & co".
TEST_F(JobConsoleTest, StatusLinesShowAnAmpersandLiterallyOnAAndAsAMnemonicOnB)
{
    session().jobEvents().status(Channel::A, "R&D");
    session().jobEvents().status(Channel::B, "R&D && co");
    // Makes sure the queued job changes have reached the labels before their text is read.
    ASSERT_TRUE(rig.jobChangesApplied());
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("R&D"));
    EXPECT_EQ(label(STATUS_B)->text(), QStringLiteral("RD & co"));
}

TEST_F(JobConsoleTest, MessageWaitsForOkWhileTheConsoleKeepsItsInput)
{
    std::atomic<bool> returned{false};
    std::thread job([&] {
        // message() blocks this job thread until the box is answered, and `returned` records when
        // it comes back.
        session().jobEvents().message("SyringePumpA Program Completed");
        returned = true;
    });
    QMessageBox* box = nullptr;
    // The box is caught inside the wait predicate, so the checks below use the same box the wait
    // found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = visibleMessageBox(*console)) != nullptr; }, 2000));
    EXPECT_EQ(box->text(), QStringLiteral("SyringePumpA Program Completed"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    // NonModal is what lets the console's own fields take input while the job still waits on the
    // box.
    EXPECT_EQ(box->windowModality(), Qt::NonModal);

    // The 50 ms pause gives the job thread time to return too early; it must still be blocked.
    QTest::qWait(50);
    EXPECT_FALSE(returned);
    // The box may hold activation, so the console is made active again before typing into it.
    QApplication::setActiveWindow(console.get());
    typeInto(edit(TARGET_VALUE_A), QStringLiteral("5"));
    EXPECT_EQ(edit(TARGET_VALUE_A)->text(), QStringLiteral("5"));

    box->button(QMessageBox::Ok)->click();
    job.join();
    EXPECT_TRUE(returned);
}

TEST_F(JobConsoleTest, WaitingJobIsReleasedWhenTheSessionEnds)
{
    std::thread job([&] { session().jobEvents().message("Program Terminated"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleMessageBox(*console) != nullptr; }, 2000));
    // The window is destroyed with the box still up and the session is then shut down; the join
    // only returns if this releases the waiting job.
    console.reset();
    session().shutdown();
    job.join();
}

TEST_F(JobConsoleTest, SelectionIsReadSafelyWhileTheOperatorClicks)
{
    std::atomic<bool> stop{false};
    std::thread job([&] {
        while (!stop)
            (void)session().jobEvents().selected(Channel::A);
    });
    // Twenty clicks is an even number, so the box ends as it began: A starts selected and
    // `selected` reads back 1. Meanwhile the job thread keeps reading that value.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(check(CHANNEL_CHECK_A), Qt::LeftButton);
    stop = true;
    job.join();
    EXPECT_EQ(session().jobEvents().selected(Channel::A), 1);
}

TEST_F(JobConsoleTest, ChangeIsAppliedAtTheConsolesNextPassWithoutWaitingForATimer)
{
    for (const char* text : {"Moving Forward", "Program Completed"}) {
        // Each thread is joined before one processEvents pass, so the change must be applied by
        // that pass alone, without any timer firing.
        std::thread([&] { session().jobEvents().status(Channel::A, text); }).join();
        QCoreApplication::processEvents();
        EXPECT_EQ(label(STATUS_A)->text(), QString::fromUtf8(text));
    }
}

// The sequence's window shows each step's state as the steps go by: a step
// passed is "done", the current one "running", the rest "pending".
TEST_F(JobConsoleTest, SequenceWindowShowsEachStepsStateAsTheStepsGoBy)
{
    ScratchFolder folder;
    const std::string dose = R"({"dose": {"A": {"flow rate": "1", "flow unit": "ml/min", "target mode": "Duration",
        "target value": "2", "target unit": "Second"}}})";
    const std::string path = folder.file("s.sequence.json");
    // Three identical steps, each dosing channel A at 1 ml/min for 2 seconds.
    std::ofstream(path) << R"({"sequence": 1, "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}},
        "steps": [)" + dose + ", " + dose + ", " + dose + "]}";
    ASSERT_TRUE(session().runSequence(path).ok());
    auto* steps = console->findChild<QTableWidget*>();
    ASSERT_NE(steps, nullptr);
    const auto states = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < steps->rowCount(); ++row)
            shown.push_back(steps->item(row, 2)->text().toStdString());
        return shown;
    };
    // runSequence marks the first step running at once.
    EXPECT_EQ(states(), (std::vector<std::string>{"running", "pending", "pending"}));
    for (const auto& expected : {std::vector<std::string>{"done", "running", "pending"},
                                 std::vector<std::string>{"done", "done", "running"}}) {
        // Each completed-job report followed by jobFinished moves the marker one row on. After the
        // first pair the rows read done/running/pending, after the second done/done/running.
        session().jobEvents().jobEnded({JobOutcome::Completed, {ChannelMotion{2000}, std::nullopt}});
        session().jobEvents().jobFinished();
        ASSERT_TRUE(rig.jobChangesApplied());
        EXPECT_EQ(states(), expected);
    }
}
