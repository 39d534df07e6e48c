#include "instance_guard.h"

#include <QApplication>

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

namespace {

constexpr char SHOW_REQUEST[] = "show\n";
constexpr char SHOW_ANSWER[] = "shown\n";

} // namespace

InstanceGuard::InstanceGuard(const QString& id, QObject* parent)
    : QObject(parent)
    , serverName_(id)
    , lockFilePath_(QDir(QDir::tempPath()).filePath(id + QStringLiteral(".lock")))
    , lock_(lockFilePath_)
{
    // Only a lock whose process has gone is stale: the running copy may hold
    // it for days.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceGuard::serveRequest);
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::claim()
{
    if (!lock_.tryLock(0))
        return false;
    // With the lock held, a socket file still there was left by a copy that died.
    if (!server_.listen(serverName_)) {
        QLocalServer::removeServer(serverName_);
        server_.listen(serverName_);
    }
    return true;
}

bool InstanceGuard::handOver(std::chrono::milliseconds wait)
{
    const int waitMs = static_cast<int>(wait.count());
    QLocalSocket socket;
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

QString InstanceGuard::lockFilePath() const
{
    return lockFilePath_;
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
