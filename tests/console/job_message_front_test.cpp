// A job's message box comes in front with the keyboard, also when a file dialog
// was open as it came, and Enter never presses a console button while it is up.
#include "console_fixture.h"

#include <QFileDialog>
#include <QWindow>

#include <atomic>
#include <thread>

namespace {

// A job thread waiting on its message box; the box is dismissed at the end of
// the test if the test has not done it.
class WaitingJob {
public:
    WaitingJob(PumpConsoleDialog& console, std::string text) : console_(console)
    {
        thread_ = std::thread([this, text] {
            console_.session().jobEvents().message(text);
            returned = true;
        });
    }
    ~WaitingJob()
    {
        // Presses OK on the job's box until the job has returned.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            if (QMessageBox* box = this->box())
                box->button(QMessageBox::Ok)->click();
            return returned.load();
        }, 5000));
        thread_.join();
    }
    QMessageBox* box() const
    {
        for (QMessageBox* box : console_.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    bool waitForBox() const
    {
        return QTest::qWaitFor([&] { return box() != nullptr; }, 2000);
    }
    std::atomic<bool> returned{false};

private:
    PumpConsoleDialog& console_;
    std::thread thread_;
};

// Gives the console the focus as a window manager does: the window system
// activates it, not the program.
void focusAsTheWindowManagerDoes(QWidget& window)
{
    window.windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000));
}

bool hasTheKeyboard(QWidget* window)
{
    QWidget* focused = QApplication::focusWidget();
    return QApplication::activeWindow() == window && focused && window->isAncestorOf(focused);
}

} // namespace

using namespace ConsoleLayout;

class JobMessageFrontTest : public ConsoleFixture {
protected:
    // The program runs its console modally, as here.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        console->hide();
        console->setWindowModality(Qt::ApplicationModal);
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(console.get()));
    }

    // A job is under way and the console's focus is on STOP, where Enter would
    // raise the stop request.
    void focusStopDuringARun()
    {
        startHeldJob();
        control(STOP_BUTTON)->setFocus();
    }
    void pressEnterInTheConsole() { QTest::keyClick(control(STOP_BUTTON), Qt::Key_Return); }
};

TEST_F(JobMessageFrontTest, BoxTakesTheKeyboardAndEnterPressesNoConsoleButton)
{
    focusStopDuringARun();
    WaitingJob job(*console, "SyringePumpA Program Completed");
    ASSERT_TRUE(job.waitForBox());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasTheKeyboard(job.box()); }, 2000));

    // The operator clicks into the console, then presses Enter.
    focusAsTheWindowManagerDoes(*console);
    control(STOP_BUTTON)->setFocus();
    pressEnterInTheConsole();
    EXPECT_FALSE(session().flags().stopRequested);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasTheKeyboard(job.box()); }, 2000));
    EXPECT_FALSE(job.returned);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return job.returned.load(); }, 2000));
}

TEST_F(JobMessageFrontTest, BoxOpenedBehindAFileDialogComesForwardWhenItCloses)
{
    focusStopDuringARun();
    QFileDialog files(console.get(), QStringLiteral("Save As"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setWindowModality(Qt::ApplicationModal);
    files.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&files));

    WaitingJob job(*console, "SyringePumpA Program Completed");
    ASSERT_TRUE(job.waitForBox());
    EXPECT_EQ(QApplication::activeModalWidget(), &files);

    files.reject();
    console->windowHandle()->requestActivate(); // as a window manager does as the dialog goes
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasTheKeyboard(job.box()); }, 2000));
    pressEnterInTheConsole(); // sent to the console's STOP all the same
    EXPECT_FALSE(session().flags().stopRequested);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return job.returned.load(); }, 2000));
    EXPECT_FALSE(session().flags().stopRequested);
}

TEST_F(JobMessageFrontTest, BoxLeavesRoomForItsWholeCaptionInTheTitleBar)
{
    WaitingJob job(*console, "Program Completed");
    ASSERT_TRUE(job.waitForBox());
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    // The caption beside a title bar's icon and its minimise, maximise and close
    // buttons with their padding. A box sized to its text alone is narrower, and
    // a window manager (openbox) cut its caption to "pump... nsole".
    const int needed = title.horizontalAdvance(job.box()->windowTitle()) + 8 * title.height();
    EXPECT_GE(job.box()->width(), needed) << job.box()->width();
}
