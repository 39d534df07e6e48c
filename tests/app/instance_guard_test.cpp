#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance_guard.h"

// The guard works between processes, so these tests start this same test
// executable again as the other copy, running one of the DISABLED_ cases below.
// Every test has a marker folder and id of its own, away from the machine's
// real marker and from a console that really runs.
namespace {

constexpr const char* ID_VARIABLE = "PUMP_TEST_GUARD_ID";
constexpr const char* FOLDER_VARIABLE = "PUMP_TEST_GUARD_FOLDER";
const QByteArray ALREADY_RUNS = "instance_guard_test: not started, the console already runs on this machine\n";
const QByteArray UNGUARDED = "instance_guard_test: starting without the single-instance check: ";

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

class OtherCopy {
public:
    // `tempFolder`, when given, is the copy's TMPDIR.
    OtherCopy(const QString& id, const QString& folder, const char* testName, const QString& tempFolder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ID_VARIABLE), id);
        environment.insert(QString::fromLatin1(FOLDER_VARIABLE), folder);
        if (!tempFolder.isEmpty())
            environment.insert(QStringLiteral("TMPDIR"), tempFolder);
        process.setProcessEnvironment(environment);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=OtherCopy.DISABLED_%1").arg(QLatin1String(testName))});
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

    QByteArray output() { return process.readAllStandardOutput(); }
    QByteArray errors() { return process.readAllStandardError(); }

    QProcess process;
};

class InstanceGuardTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString id = freshId();
};

TEST_F(InstanceGuardTest, SecondStartAsksTheRunningCopyToShowItsConsole)
{
    InstanceGuard running(id, folder.path());
    ASSERT_TRUE(running.claim());
    // A copy that has run for hours still holds its place.
    QFile marker(running.markerPath());
    ASSERT_TRUE(marker.open(QIODevice::ReadWrite));
    ASSERT_TRUE(marker.setFileTime(QDateTime::currentDateTime().addSecs(-24 * 3600), QFileDevice::FileModificationTime));
    marker.close();
    QSignalSpy shown(&running, &InstanceGuard::showRequested);

    OtherCopy second(id, folder.path(), "SecondStart");

    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(second.errors(), ALREADY_RUNS);
    EXPECT_EQ(shown.count(), 1);
}

// Two accounts, or two sessions, rarely share a temporary folder.
TEST_F(InstanceGuardTest, SecondStartWithAnotherTempFolderFindsTheRunningCopy)
{
    InstanceGuard running(id, folder.path());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &InstanceGuard::showRequested);
    QTemporaryDir otherTemp;

    OtherCopy second(id, folder.path(), "SecondStart", otherTemp.path());

    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(second.errors(), ALREADY_RUNS);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(QDir(otherTemp.path()).isEmpty());
}

// A console on another screen cannot come forward where the second start is:
// the running copy says so and stays as it is.
TEST_F(InstanceGuardTest, SecondStartOnAnotherScreenIsToldSo)
{
    InstanceGuard running(id, folder.path());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &InstanceGuard::showRequested);

    OtherCopy second(id, folder.path(), "SecondStartOnAnotherScreen");

    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(second.errors(), ALREADY_RUNS);
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(InstanceGuardTest, SecondStartEndsWhenTheRunningCopyDoesNotAnswer)
{
    // A copy still starting up: its marker is locked, its socket not yet there.
    const InstanceGuard place(id, folder.path());
    const int fd = ::open(QFile::encodeName(place.markerPath()).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    QElapsedTimer clock;
    clock.start();
    OtherCopy second(id, folder.path(), "SecondStartUnanswered");
    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(second.errors(), ALREADY_RUNS);
    ::close(fd);
}

TEST_F(InstanceGuardTest, PlaceIsFreeAgainAfterTheRunningCopyEnds)
{
    {
        InstanceGuard first(id, folder.path());
        ASSERT_TRUE(first.claim());
        InstanceGuard second(id, folder.path());
        EXPECT_FALSE(second.claim());
    }
    InstanceGuard next(id, folder.path());
    EXPECT_TRUE(next.claim());
    EXPECT_TRUE(QFile::exists(next.markerPath()));
}

TEST_F(InstanceGuardTest, PlaceOfACopyKilledOutrightIsFreeAtOnce)
{
    {
        OtherCopy killed(id, folder.path(), "HoldUntilKilled");
        QByteArray output;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            output += killed.process.readAllStandardOutput();
            return output.contains("held\n");
        }, 10000));
        killed.process.kill();
        killed.process.waitForFinished();
        ASSERT_EQ(killed.process.exitStatus(), QProcess::CrashExit);
    }
    InstanceGuard next(id, folder.path());
    ASSERT_TRUE(next.claim());

    // Its socket went with it; the new copy hears a later start.
    QSignalSpy shown(&next, &InstanceGuard::showRequested);
    OtherCopy second(id, folder.path(), "SecondStart");
    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(InstanceGuardTest, NewMarkerCanBeLockedByEveryAccountWhateverTheUmask)
{
    const mode_t before = ::umask(077);
    InstanceGuard running(id, folder.path());
    const bool claimed = running.claim();
    ::umask(before);
    ASSERT_TRUE(claimed);

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(running.markerPath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u);
}

// A marker that cannot be made or locked must not keep the program from
// starting: each copy then runs unguarded and says why.
struct UnusableMarker {
    std::string name;
    // Spoils the marker's place in `root`; gives the folder the guard is to use.
    QString (*spoil)(const QString& root, const QString& markerName);
};

class MarkerThatCannotBeUsed : public InstanceGuardTest, public ::testing::WithParamInterface<UnusableMarker> {};

TEST_P(MarkerThatCannotBeUsed, EveryCopyStartsAndSaysWhy)
{
    const QString markerFolder = GetParam().spoil(folder.path(), id + QStringLiteral(".lock"));
    InstanceGuard first(id, markerFolder);
    ASSERT_TRUE(first.claim());

    OtherCopy second(id, markerFolder, "StartsUnguarded");

    EXPECT_TRUE(second.endedWell(10000)) << second.output().toStdString();
    const QByteArray errors = second.errors();
    EXPECT_TRUE(errors.startsWith(UNGUARDED + QFile::encodeName(first.markerPath()) + ": ")) << errors.toStdString();
    EXPECT_TRUE(errors.endsWith('\n'));
    EXPECT_EQ(errors.count('\n'), 1);
}

const UnusableMarker unusableMarkers[] = {
    {.name = "DirectoryInItsPlace",
     .spoil = [](const QString& root, const QString& markerName) {
         QDir(root).mkdir(markerName);
         return root;
     }},
    {.name = "FolderMissing",
     .spoil = [](const QString& root, const QString&) { return QDir(root).filePath(QStringLiteral("missing")); }},
    // A link planted in a shared folder is never followed.
    {.name = "LinkInItsPlace",
     .spoil = [](const QString& root, const QString& markerName) {
         const QString target = QDir(root).filePath(QStringLiteral("target"));
         QFile(target).open(QIODevice::WriteOnly);
         QFile::link(target, QDir(root).filePath(markerName));
         return root;
     }},
};

INSTANTIATE_TEST_SUITE_P(Places, MarkerThatCannotBeUsed, testing::ValuesIn(unusableMarkers),
                         [](const testing::TestParamInfo<UnusableMarker>& info) { return info.param.name; });

// The other copies, run only as child processes of the tests above.

QString childId()
{
    return qEnvironmentVariable(ID_VARIABLE);
}

QString childFolder()
{
    return qEnvironmentVariable(FOLDER_VARIABLE);
}

TEST(OtherCopy, DISABLED_SecondStart)
{
    InstanceGuard guard(childId(), childFolder());
    ASSERT_FALSE(guard.claim());
    EXPECT_TRUE(guard.handOver(InstanceGuard::screenOfThisCopy()));
}

TEST(OtherCopy, DISABLED_SecondStartUnanswered)
{
    InstanceGuard guard(childId(), childFolder());
    ASSERT_FALSE(guard.claim());
    EXPECT_FALSE(guard.handOver(InstanceGuard::screenOfThisCopy()));
}

TEST(OtherCopy, DISABLED_SecondStartOnAnotherScreen)
{
    InstanceGuard guard(childId(), childFolder());
    ASSERT_FALSE(guard.claim());
    EXPECT_FALSE(guard.handOver(QStringLiteral("xcb :99")));
}

TEST(OtherCopy, DISABLED_StartsUnguarded)
{
    InstanceGuard guard(childId(), childFolder());
    EXPECT_TRUE(guard.claim());
}

TEST(OtherCopy, DISABLED_HoldUntilKilled)
{
    InstanceGuard guard(childId(), childFolder());
    ASSERT_TRUE(guard.claim());
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(1);
}

} // namespace
