#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalSocket;
class QWidget;

// Keeps one copy of the program running on the machine, whichever account
// starts it. The running copy holds a kernel lock on a marker file, named from
// the id in a fixed folder that no environment variable moves, and listens on a
// local socket named from the same id; a later copy finds the lock taken and
// asks the running copy, over the socket, to show its console. The kernel drops
// the lock when its holder ends, however it ends, so no marker is ever stale.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    // The place every copy of pump-console on this machine agrees on.
    static QString machineId();
    static QString machineFolder();

    explicit InstanceGuard(const QString& id = machineId(), const QString& folder = machineFolder(),
                           QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Takes the running copy's place; false only when a live copy holds it. When
    // the marker cannot be made or locked, this copy runs unguarded: it says why
    // on standard error and returns true.
    bool claim();

    // For the copy that did not get the place: says on standard error that the
    // console already runs, then asks the running copy to show its console on
    // `screen` (see screenOfThisCopy). True when the running copy brought its
    // console forward; false when it belongs to another account, shows on
    // another screen, or gave no answer within `wait`.
    bool handOver(const QString& screen, std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

    // Names the screen this copy shows its windows on: the platform and its
    // display, as the desktop session sets them.
    static QString screenOfThisCopy();

    QString markerPath() const;

signals:
    // The running copy was asked to show its console (on this object's thread).
    void showRequested();

private:
    enum class Lock { Held, Taken, Unavailable };

    Lock lockMarker();
    Lock unguarded(const QString& reason) const;
    void listen();
    void serveRequest();
    bool sameAccountAndScreen(QLocalSocket& asker, const QByteArray& request) const;

    QString serverName_;
    QString markerPath_;
    int markerFd_ = -1;
    QLocalServer server_;
};

// What the running copy does when asked: brings its console to the front as it
// is, minimised or not. While the port is still being set up the console is not
// shown yet, and stays so.
void showRunningConsole(QWidget& console);
