#include "instance_guard.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A test build of the program gets a place of its own, so that its tests never
// meet a console that really runs on this machine.
#ifndef PUMP_INSTANCE_ID
#define PUMP_INSTANCE_ID "E4E6BE7A-A324-4318-9D31-038EA6DF38B5"
#endif
#ifndef PUMP_INSTANCE_FOLDER
#define PUMP_INSTANCE_FOLDER "/tmp"
#endif

namespace {

constexpr char SHOW_REQUEST[] = "show\n";
constexpr char SHOW_ANSWER[] = "shown\n";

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
    return QStringLiteral(PUMP_INSTANCE_ID);
}

QString InstanceGuard::machineFolder()
{
    return QStringLiteral(PUMP_INSTANCE_FOLDER);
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

bool InstanceGuard::handOver(std::chrono::milliseconds wait)
{
    say(QStringLiteral("not started, the console already runs on this machine"));
    const int waitMs = static_cast<int>(wait.count());
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(SHOW_REQUEST);
    if (!socket.waitForBytesWritten(waitMs))
        return false;
    while (!socket.canReadLine() && socket.waitForReadyRead(waitMs)) {
    }
    const bool answered = socket.canReadLine() && socket.readLine() == SHOW_ANSWER;
    socket.abort();
    return answered;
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
            const bool show = socket->readLine() == SHOW_REQUEST;
            if (show)
                socket->write(SHOW_ANSWER);
            socket->disconnectFromServer();
            if (show)
                emit showRequested();
        });
    }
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
