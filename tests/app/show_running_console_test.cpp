#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "instance_guard.h"

namespace {

TEST(ShowRunningConsole, BringsTheConsoleForwardWithoutRestoringIt)
{
    QDialog console;
    console.showMinimized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console) || console.isMinimized());

    showRunningConsole(console);

    EXPECT_TRUE(console.isVisible());
    EXPECT_TRUE(console.isMinimized());
}

TEST(ShowRunningConsole, LeavesAConsoleThatIsNotUpYetHidden)
{
    QDialog console;
    showRunningConsole(console);
    EXPECT_FALSE(console.isVisible());
}

} // namespace
