// The countdown timers keep to the monotonic clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "second_timer.h"

namespace {

struct ManualClockTimer {
    ManualClockTimer()
    {
        timer.setClock([this] { return nowMs; });
        QObject::connect(&timer, &SecondTimer::ticked, [this] { ++ticks; });
        timer.start();
    }
    qint64 nowMs = 0;
    int ticks = 0;
    SecondTimer timer;
};

} // namespace

TEST(SecondTimerTest, DeliversEveryWholeSecondSinceStartAtTheNextExpiry)
{
    struct Step {
        qint64 nowMs;
        int ticksSoFar;
    };
    const Step steps[] = {
        {999, 0},      // early expiry: nothing due yet
        {1000, 1},
        {1999, 1},
        {4500, 4},     // a late expiry delivers the seconds it missed
        {4999, 4},
        {64'800'000, 64'800}, // 18 hours in
    };
    ManualClockTimer t;
    for (const Step& step : steps) {
        t.nowMs = step.nowMs;
        t.timer.catchUp();
        EXPECT_EQ(t.ticks, step.ticksSoFar) << step.nowMs;
    }
}

TEST(SecondTimerTest, StoppedTimerDeliversNothingAndRestartCountsAfresh)
{
    ManualClockTimer t;
    t.nowMs = 2500;
    t.timer.stop();
    t.timer.catchUp();
    EXPECT_EQ(t.ticks, 0);
    EXPECT_FALSE(t.timer.isActive());

    t.timer.start(); // counts from the clock's new start, not from the old one
    t.timer.setClock([] { return qint64{1000}; });
    t.timer.catchUp();
    EXPECT_EQ(t.ticks, 1);
}

TEST(SecondTimerTest, HandlerThatStopsTheTimerEndsTheCatchUp)
{
    ManualClockTimer t;
    QObject::connect(&t.timer, &SecondTimer::ticked, [&] { t.timer.stop(); });
    t.nowMs = 5000;
    t.timer.catchUp();
    EXPECT_EQ(t.ticks, 1);
}

// A busy machine can deliver a tick late, never early: the second tick comes
// no sooner than two seconds after the start.
TEST(SecondTimerTest, TicksOncePerSecondOnTheRealClock)
{
    SecondTimer timer;
    int ticks = 0;
    QElapsedTimer sinceStart;
    qint64 secondTickAtMs = 0;
    QObject::connect(&timer, &SecondTimer::ticked, [&] {
        if (++ticks == 2)
            secondTickAtMs = sinceStart.elapsed();
    });
    sinceStart.start();
    timer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 10000));
    EXPECT_GE(secondTickAtMs, 2000);
}
