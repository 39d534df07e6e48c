#include "instance_guard.h"

#include <QApplication>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "show SCREEN\n", answered "shown\n" or, when the console cannot be brought
// forward to the asker, "elsewhere\n".
constexpr char SHOW_REQUEST[] = "show ";
constexpr char SHOW_ANSWER[] = "shown\n";
constexpr char ELSEWHERE_ANSWER[] = "elsewhere\n";

// Opens the marker, making it when it is missing, without following a link
// planted in its place. It is only ever opened for reading: a lock needs no
// more. An existing marker is opened without O_CREAT, which a sticky folder may
// refuse on another account's file; a new one is made open to every account
// whatever the umask, so that any account can lock it later.
int openMarker(const QByteArray& path)
{
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.constData(), flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::fchmod(fd, 0666);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool isRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

void say(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(text));
    std::fflush(stderr);
}

} // namespace

QString InstanceGuard::machineId()
{
    return QStringLiteral("E4E6BE7A-A324-4318-9D31-038EA6DF38B5");
}

QString InstanceGuard::machineFolder()
{
    return QStringLiteral("/tmp");
}

QString InstanceGuard::screenOfThisCopy()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return platform + QLatin1Char(' ') + qEnvironmentVariable("DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")))
        return platform + QLatin1Char(' ') + qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return platform;
}

InstanceGuard::InstanceGuard(const QString& id, const QString& folder, QObject* parent)
    : QObject(parent)
    , serverName_(id)
    , markerPath_(QDir(folder).filePath(id + QStringLiteral(".lock")))
{
    // A name in the abstract namespace: no file to leave behind when the
    // running copy dies, no folder to follow, and open to every account.
    server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceGuard::serveRequest);
}

InstanceGuard::~InstanceGuard()
{
    if (markerFd_ >= 0)
        ::close(markerFd_);
}

bool InstanceGuard::claim()
{
    const Lock lock = lockMarker();
    if (lock == Lock::Held)
        server_.listen(serverName_);
    return lock != Lock::Taken;
}

InstanceGuard::Lock InstanceGuard::lockMarker()
{
    const int fd = openMarker(QFile::encodeName(markerPath_));
    if (fd < 0)
        return unguarded(QString::fromLocal8Bit(std::strerror(errno)));
    if (!isRegularFile(fd)) {
        ::close(fd);
        return unguarded(QStringLiteral("not a regular file"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        markerFd_ = fd;
        return Lock::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Lock::Taken;
    return unguarded(QString::fromLocal8Bit(std::strerror(error)));
}

InstanceGuard::Lock InstanceGuard::unguarded(const QString& reason) const
{
    say(QStringLiteral("starting without the single-instance check: %1: %2").arg(markerPath_, reason));
    return Lock::Unavailable;
}

bool InstanceGuard::handOver(const QString& screen, std::chrono::milliseconds wait)
{
    say(QStringLiteral("not started, the console already runs on this machine"));
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    // A copy that has just taken the place listens a moment later.
    for (;;) {
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(SHOW_REQUEST + screen.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine() && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    const bool shown = socket.canReadLine() && socket.readLine() == SHOW_ANSWER;
    socket.abort();
    return shown;
}

QString InstanceGuard::markerPath() const
{
    return markerPath_;
}

void InstanceGuard::serveRequest()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (!request.startsWith(SHOW_REQUEST)) {
                socket->disconnectFromServer();
                return;
            }
            const bool show = sameAccountAndScreen(*socket, request);
            socket->write(show ? SHOW_ANSWER : ELSEWHERE_ANSWER);
            socket->disconnectFromServer();
            if (show)
                emit showRequested();
        });
    }
}

// The console is brought forward only for the account it runs for and on the
// screen it shows on; anyone else could not see it come forward.
bool InstanceGuard::sameAccountAndScreen(QLocalSocket& asker, const QByteArray& request) const
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(asker.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || peer.uid != ::getuid())
        return false;
    const QByteArray screen = request.mid(static_cast<qsizetype>(std::strlen(SHOW_REQUEST))).chopped(1);
    return QString::fromUtf8(screen) == screenOfThisCopy();
}

void showRunningConsole(QWidget& console)
{
    if (!console.isVisible())
        return;
    console.show();
    console.raise();
    console.activateWindow();
    // The console's open boxes and dialogs stay in front of it; the one that
    // holds the input comes last and keeps the keyboard.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->parentWidget() == &console)
            window->raise();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
