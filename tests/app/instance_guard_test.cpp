#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <cstdlib>
#include <thread>

#include "instance_guard.h"

// The guard works between processes, so these tests start this same test
// executable again as the other copy, running one of the DISABLED_ cases below.
namespace {

constexpr const char* ID_VARIABLE = "PUMP_TEST_GUARD_ID";

QString childGuardId()
{
    return qEnvironmentVariable(ID_VARIABLE);
}

class OtherCopy {
public:
    OtherCopy(const QString& id, const char* testName)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ID_VARIABLE), id);
        process.setProcessEnvironment(environment);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=OtherCopy.DISABLED_%1").arg(QLatin1String(testName))});
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }

    ~OtherCopy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Keeps this copy's events going meanwhile, so its answers go out.
    bool endedWell(int waitMs)
    {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, waitMs)
            && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    QString output() { return QString::fromLocal8Bit(process.readAll()); }

    QProcess process;
};

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

TEST(InstanceGuard, SecondStartAsksTheRunningCopyToShowItsConsole)
{
    const QString id = freshId();
    InstanceGuard running(id);
    ASSERT_TRUE(running.claim());
    // A copy that has run for hours still holds its place.
    QFile lock(running.lockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-24 * 3600), QFileDevice::FileModificationTime));
    lock.close();
    QSignalSpy shown(&running, &InstanceGuard::showRequested);

    OtherCopy second(id, "SecondStart");

    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(shown.count(), 1);
}

TEST(InstanceGuard, SecondStartEndsQuietlyWhenTheRunningCopyDoesNotAnswer)
{
    const QString id = freshId();
    // A copy still starting up: its lock is taken, its socket not yet there.
    InstanceGuard starting(id);
    QLockFile lock(starting.lockFilePath());
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));

    QElapsedTimer clock;
    clock.start();
    OtherCopy second(id, "SecondStartUnanswered");
    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_LT(clock.elapsed(), 8000);
}

TEST(InstanceGuard, PlaceIsFreeAgainAfterTheRunningCopyEnds)
{
    const QString id = freshId();
    {
        InstanceGuard first(id);
        ASSERT_TRUE(first.claim());
        InstanceGuard second(id);
        EXPECT_FALSE(second.claim());
    }
    InstanceGuard next(id);
    EXPECT_TRUE(next.claim());
    EXPECT_TRUE(QFile::exists(next.lockFilePath()));
}

TEST(InstanceGuard, LockLeftByACopyThatDiedIsTakenOver)
{
    const QString id = freshId();
    {
        OtherCopy crashed(id, "HoldUntilKilled");
        QByteArray output;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            output += crashed.process.readAll();
            return output.contains("held\n");
        }, 10000));
        crashed.process.kill();
        crashed.process.waitForFinished();
    }
    InstanceGuard next(id);
    ASSERT_TRUE(next.claim());

    // Its socket was left behind as well; the new copy still hears a later start.
    QSignalSpy shown(&next, &InstanceGuard::showRequested);
    OtherCopy second(id, "SecondStart");
    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(shown.count(), 1);
}

// The other copies, run only as child processes of the tests above.

TEST(OtherCopy, DISABLED_SecondStart)
{
    InstanceGuard guard(childGuardId());
    ASSERT_FALSE(guard.claim());
    EXPECT_TRUE(guard.handOver());
}

TEST(OtherCopy, DISABLED_SecondStartUnanswered)
{
    InstanceGuard guard(childGuardId());
    ASSERT_FALSE(guard.claim());
    EXPECT_FALSE(guard.handOver());
}

TEST(OtherCopy, DISABLED_HoldUntilKilled)
{
    InstanceGuard guard(childGuardId());
    ASSERT_TRUE(guard.claim());
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(1);
}

} // namespace
