// Waking the console thread from a job thread without any timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <thread>
#include <vector>

#include "wake_up.h"

// The wake comes from a plain std::thread that is joined before the wait, so the handler can run
// only when the test thread's event loop delivers it; recording QThread::currentThread() shows the
// signal lands on the thread that owns wakeUp.
TEST(WakeUpTest, WakeFromAnotherThreadIsRaisedOnTheOwnersThread)
{
    WakeUp wakeUp;
    std::vector<QThread*> wokenOn;
    QObject::connect(&wakeUp, &WakeUp::woken, [&] { wokenOn.push_back(QThread::currentThread()); });
    std::thread([&] { wakeUp.wake(); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wokenOn.empty(); }, 2000));
    EXPECT_EQ(wokenOn, std::vector<QThread*>{QThread::currentThread()});
}

TEST(WakeUpTest, WakesBeforeTheOwnerRunsComeAsOne)
{
    WakeUp wakeUp;
    int woken = 0;
    QObject::connect(&wakeUp, &WakeUp::woken, [&] { ++woken; });
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            wakeUp.wake();
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return woken > 0; }, 2000));
    // Draining the queue after the first woken is seen means a count of 1 shows the three wakes
    // were merged, not just still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);

    std::thread([&] { wakeUp.wake(); }).join(); // a later wake is raised again
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken == 2; }, 2000));
}
