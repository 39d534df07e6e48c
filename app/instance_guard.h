#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QWidget;

// Keeps one copy of the program running on the machine. The running copy holds a
// lock file in the temporary folder and listens on a local socket, both named
// from the same id; a later copy finds the lock taken and asks the running copy,
// over the socket, to show its console.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    static constexpr const char* INSTANCE_ID = "E4E6BE7A-A324-4318-9D31-038EA6DF38B5";

    explicit InstanceGuard(const QString& id = QString::fromLatin1(INSTANCE_ID), QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Takes the running copy's place; false when another live copy holds it. A
    // lock left by a copy that died is taken over.
    bool claim();

    // For the copy that did not get the place: asks the running copy to show its
    // console, waiting at most `wait` for each step. Silent whatever happens;
    // true when the running copy answered.
    bool handOver(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

    QString lockFilePath() const;

signals:
    // The running copy was asked to show its console (on this object's thread).
    void showRequested();

private:
    void serveRequest();

    QString serverName_;
    QString lockFilePath_;
    QLockFile lock_;
    QLocalServer server_;
};

// What the running copy does when asked: brings its console to the front as it
// is, minimised or not. While the port is still being set up the console is not
// shown yet, and stays so.
void showRunningConsole(QWidget& console);
