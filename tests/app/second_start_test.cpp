#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "x_input.h"

// Starts the whole program as an operator would, each test at a single-instance
// place of its own, so that a console really running on this machine never
// meets these tests. Copies run offscreen unless a test puts one on the X server
// the tests run on.
namespace {

const QByteArray ALREADY_RUNS = "pump-console: not started, the console already runs on this machine\n";

class ConsoleStarts : public ::testing::Test {
public:
    QTemporaryDir root;
    const QString instanceId = QStringLiteral("pump-console-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString instanceFolder = folder(QStringLiteral("place"));
    const QString markerPath = QDir(instanceFolder).filePath(instanceId + QStringLiteral(".lock"));

    QString folder(const QString& name)
    {
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Each copy gets its own settings folder, to see which copy touched one, and
    // its own temporary and runtime folders, as copies of two accounts have.
    void start(QProcess& copy, const QString& name, const QString& platform = QStringLiteral("offscreen"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("TMPDIR"), folder(name + QStringLiteral("-tmp")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder(name + QStringLiteral("-runtime")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(name + QStringLiteral("-config")));
        copy.setProcessEnvironment(environment);
        copy.start(QStringLiteral(PUMP_CONSOLE_PATH), {instanceId, instanceFolder});
        ASSERT_TRUE(copy.waitForStarted(10000));
    }

    bool configTouched(const QString& name) { return !QDir(folder(name + QStringLiteral("-config"))).isEmpty(); }

    // The running copy has its place once it listens on its socket.
    bool holdsThePlace() const
    {
        return QTest::qWaitFor([this] {
            QLocalSocket probe;
            probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            probe.connectToServer(instanceId);
            return probe.waitForConnected(100);
        }, 10000);
    }

    // Holds the place as a copy that is still starting up does: its marker is
    // locked, but it does not answer yet.
    int holdThePlaceSilently() const
    {
        const int fd = ::open(QFile::encodeName(markerPath).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }

    static void end(QProcess& copy)
    {
        copy.kill();
        copy.waitForFinished(10000);
    }
};

TEST_F(ConsoleStarts, SecondStartSaysTheConsoleRunsAndTouchesNothing)
{
    QProcess first;
    start(first, QStringLiteral("first"));
    ASSERT_TRUE(holdsThePlace());

    QProcess second;
    start(second, QStringLiteral("second"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(second.readAllStandardError().toStdString(), ALREADY_RUNS.toStdString());
    // No port dialog was answered and no settings folder made.
    EXPECT_FALSE(configTouched(QStringLiteral("second")));
    EXPECT_EQ(first.state(), QProcess::Running);
    end(first);
}

TEST_F(ConsoleStarts, CopyKilledOutrightDoesNotBlockTheNextStart)
{
    QProcess killed;
    start(killed, QStringLiteral("killed"));
    ASSERT_TRUE(holdsThePlace());
    end(killed);
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);

    QProcess next;
    start(next, QStringLiteral("next"));
    EXPECT_TRUE(holdsThePlace());
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_EQ(next.readAllStandardError(), QByteArray());
    end(next);
}

TEST_F(ConsoleStarts, MarkerThatCannotBeMadeDoesNotStopTheStart)
{
    ASSERT_TRUE(QDir().mkdir(markerPath));

    QProcess copy;
    start(copy, QStringLiteral("unguarded"));
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        errors += copy.readAllStandardError();
        return errors.endsWith('\n') || copy.state() != QProcess::Running;
    }, 10000));
    EXPECT_EQ(errors,
              "pump-console: starting without the single-instance check: " + QFile::encodeName(markerPath)
                  + ": not a regular file\n");
    // It goes on to its port dialog instead of ending.
    EXPECT_FALSE(copy.waitForFinished(1500));
    EXPECT_EQ(copy.state(), QProcess::Running);
    end(copy);
}

struct NoHandOverCase {
    const char* name;
    // Makes a running copy that cannot bring its console forward on the X
    // screen the second start shows on; undoes it at the end.
    std::function<std::function<void()>(ConsoleStarts&)> runElsewhere;
};

void PrintTo(const NoHandOverCase& c, std::ostream* os) { *os << c.name; }

class SecondStartThatCannotHandOver : public ConsoleStarts, public testing::WithParamInterface<NoHandOverCase> {};

// Started from the desktop's menu, a copy that cannot hand over says why in a
// box on its own screen and ends once the box is dismissed.
TEST_P(SecondStartThatCannotHandOver, ShowsTheBoxAndEndsWhenItIsDismissed)
{
    XInput screen;
    ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.windowManagerRuns(); }, 10000));
    const auto undo = GetParam().runElsewhere(*this);

    QProcess second;
    start(second, QStringLiteral("second"), QStringLiteral("xcb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.activeWindowTitle() == QStringLiteral("pump-console"); }, 10000));
    EXPECT_EQ(second.state(), QProcess::Running);

    // The box may take the keyboard a moment after the window manager made it
    // active: Enter until it is gone. The copy may end while events are served
    // between the presses, and waitForFinished() is false once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen.key(KEYSYM_RETURN);
        return second.state() == QProcess::NotRunning || second.waitForFinished(200);
    }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(), ALREADY_RUNS.toStdString());
    EXPECT_FALSE(configTouched(QStringLiteral("second")));
    undo();
}

INSTANTIATE_TEST_SUITE_P(ConsoleStarts, SecondStartThatCannotHandOver, testing::Values(
    NoHandOverCase{"RunningOnAnotherScreen", [](ConsoleStarts& test) -> std::function<void()> {
        auto first = std::make_shared<QProcess>();
        test.start(*first, QStringLiteral("first"));
        EXPECT_TRUE(test.holdsThePlace());
        return [first] { ConsoleStarts::end(*first); };
    }},
    NoHandOverCase{"RunningCopyGivesNoAnswer", [](ConsoleStarts& test) -> std::function<void()> {
        const int fd = test.holdThePlaceSilently();
        return [fd] { ::close(fd); };
    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a screen to show a box on, the line on standard error is all.
TEST_F(ConsoleStarts, SecondStartWithoutAScreenOnlySaysSo)
{
    const int fd = holdThePlaceSilently();
    QProcess second;
    start(second, QStringLiteral("second"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(), ALREADY_RUNS.toStdString());
    ::close(fd);
}

// --help and --version print and exit before the guard and without a display, so
// they answer also while a copy runs and on a machine reached without a desktop.
class AnswersTheCommandLine : public ConsoleStarts {
protected:
    void SetUp() override
    {
        start(first, QStringLiteral("first"));
        ASSERT_TRUE(holdsThePlace());
    }

    void TearDown() override { end(first); }

    QByteArray output(const QString& argument)
    {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("TMPDIR"), folder(QStringLiteral("asking-tmp")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config"));
        copy.setProcessEnvironment(environment);
        copy.start(QStringLiteral(PUMP_CONSOLE_PATH),
                   {instanceId, instanceFolder, QStringLiteral("-platform"), QStringLiteral("xcb"), argument});
        EXPECT_TRUE(copy.waitForFinished(10000));
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0);
        EXPECT_EQ(copy.readAllStandardError(), QByteArray());
        EXPECT_EQ(first.state(), QProcess::Running);
        return copy.readAllStandardOutput();
    }

    QProcess first;
};

TEST_F(AnswersTheCommandLine, VersionPrintsTheProjectVersion)
{
    EXPECT_EQ(output(QStringLiteral("--version")), QByteArray("pump-console " PUMP_VERSION "\n"));
}

TEST_F(AnswersTheCommandLine, HelpNamesTheOptionsAndTheSettingsFile)
{
    const QString help = QString::fromUtf8(output(QStringLiteral("--help")));
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: pump-console [--help | --version]\n"))) << help.toStdString();
    EXPECT_TRUE(help.contains(folder("config") + QStringLiteral("/Dode Dezezivo Zoru/Settings.txt\n"))) << help.toStdString();
}

} // namespace
