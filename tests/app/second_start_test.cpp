#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the whole program as an operator would, on the offscreen platform: a
// build of pump-console whose marker and socket belong to this build tree, so
// that a console really running on this machine never meets these tests.
namespace {

const QString INSTANCE_ID = QStringLiteral(PUMP_TEST_INSTANCE_ID);
const QString MARKER_PATH = QDir(QStringLiteral(PUMP_TEST_INSTANCE_FOLDER)).filePath(INSTANCE_ID + QStringLiteral(".lock"));

class ConsoleStarts : public ::testing::Test {
protected:
    QTemporaryDir root;

    void SetUp() override
    {
        QDir().mkpath(QStringLiteral(PUMP_TEST_INSTANCE_FOLDER));
        QDir(MARKER_PATH).removeRecursively();
    }

    void TearDown() override { QDir(MARKER_PATH).removeRecursively(); }

    QString folder(const QString& name)
    {
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Each copy gets its own settings folder, to see which copy touched one, and
    // its own temporary and runtime folders, as copies of two accounts have.
    void start(QProcess& copy, const QString& name)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), folder(name + QStringLiteral("-tmp")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder(name + QStringLiteral("-runtime")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(name + QStringLiteral("-config")));
        copy.setProcessEnvironment(environment);
        copy.start(QStringLiteral(PUMP_CONSOLE_PATH), QStringList());
        ASSERT_TRUE(copy.waitForStarted(10000));
    }

    bool configTouched(const QString& name) { return !QDir(folder(name + QStringLiteral("-config"))).isEmpty(); }

    // The running copy has its place once it listens on its socket.
    static bool holdsThePlace()
    {
        return QTest::qWaitFor([] {
            QLocalSocket probe;
            probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            probe.connectToServer(INSTANCE_ID);
            return probe.waitForConnected(100);
        }, 10000);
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
    EXPECT_EQ(second.readAllStandardError(), "pump-console: not started, the console already runs on this machine\n");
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
    QFile::remove(MARKER_PATH);
    ASSERT_TRUE(QDir().mkdir(MARKER_PATH));

    QProcess copy;
    start(copy, QStringLiteral("unguarded"));
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        errors += copy.readAllStandardError();
        return errors.endsWith('\n') || copy.state() != QProcess::Running;
    }, 10000));
    EXPECT_EQ(errors,
              "pump-console: starting without the single-instance check: " + QFile::encodeName(MARKER_PATH)
                  + ": not a regular file\n");
    // It goes on to its port dialog instead of ending.
    EXPECT_FALSE(copy.waitForFinished(1500));
    EXPECT_EQ(copy.state(), QProcess::Running);
    end(copy);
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
        copy.start(QStringLiteral(PUMP_CONSOLE_PATH), {QStringLiteral("-platform"), QStringLiteral("xcb"), argument});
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
