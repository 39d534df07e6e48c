// Runs on an X server with a window manager, which restores a minimised window
// when asked to activate it: here a console brought forward in the wrong way
// would come back from minimised.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "instance_guard.h"

namespace {

TEST(ShowRunningConsole, BringsTheConsoleForwardWithoutRestoringIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QDialog console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    console.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.windowHandle()->isExposed(); }, 5000));

    showRunningConsole(console);
    // The window manager handles requests in order: once this window is active,
    // it has acted on whatever showRunningConsole asked of it.
    QDialog later;
    later.show();
    later.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&later));

    EXPECT_TRUE(console.isVisible());
    EXPECT_TRUE(console.isMinimized());
    EXPECT_FALSE(console.windowHandle()->isExposed());
}

TEST(ShowRunningConsole, LeavesAConsoleThatIsNotUpYetHidden)
{
    QDialog console;
    showRunningConsole(console);
    EXPECT_FALSE(console.isVisible());
}

} // namespace
