#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "instance_guard.h"

// Starts the built pump-console as an operator would, on the offscreen platform.
// Its lock and socket live in the temporary folder, so each test gives it a
// folder of its own, away from any copy that really runs on this machine.
namespace {

class ConsoleStarts : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString tempFolder = folder("tmp");
    QString runtimeFolder = folder("runtime");

    QString folder(const char* name)
    {
        const QString path = QDir(root.path()).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Each copy gets its own settings folder, to see which copy touched one.
    void start(QProcess& copy, const QString& configFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), tempFolder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
        copy.setProcessEnvironment(environment);
        copy.start(QStringLiteral(PUMP_CONSOLE_PATH), QStringList());
        ASSERT_TRUE(copy.waitForStarted(10000));
    }

    // The running copy has its place once it listens on its socket.
    bool holdsThePlace()
    {
        const QString socket = QDir(tempFolder).filePath(QString::fromLatin1(InstanceGuard::INSTANCE_ID));
        return QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000);
    }

    static void end(QProcess& copy)
    {
        copy.kill();
        copy.waitForFinished(10000);
    }
};

TEST_F(ConsoleStarts, SecondStartEndsQuietlyWithoutTouchingAnything)
{
    QProcess first;
    start(first, folder("first"));
    ASSERT_TRUE(holdsThePlace());

    QProcess second;
    const QString secondConfig = folder("second");
    start(second, secondConfig);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(second.readAllStandardError(), QByteArray());
    // No port dialog was answered and no settings folder made.
    EXPECT_TRUE(QDir(secondConfig).isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    end(first);
}

TEST_F(ConsoleStarts, CopyThatWasKilledDoesNotBlockTheNextStart)
{
    QProcess crashed;
    start(crashed, folder("crashed"));
    ASSERT_TRUE(holdsThePlace());
    end(crashed);

    QProcess next;
    start(next, folder("next"));
    // It stays up, waiting in its port dialog, instead of handing over.
    EXPECT_FALSE(next.waitForFinished(1500));
    EXPECT_EQ(next.state(), QProcess::Running);
    end(next);
}

// --help and --version print and exit before the guard and without a display, so
// they answer also while a copy runs and on a machine reached without a desktop.
class AnswersTheCommandLine : public ConsoleStarts {
protected:
    void SetUp() override
    {
        start(first, folder("first"));
        ASSERT_TRUE(holdsThePlace());
    }

    void TearDown() override { end(first); }

    QByteArray output(const QString& argument)
    {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("TMPDIR"), tempFolder);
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
