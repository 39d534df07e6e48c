#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

class ControlCommands;
class QLocalSocket;

// One connection to the control socket. Requests are read a line at a time and
// answered in order; a few dozen per pass of the event loop, so a burst never
// holds the console's input. Replies wait while much of the client's output is
// unread; events never wait: a client that lets 1 MiB go unread is dropped. A
// line longer than 64 KiB is answered with an error and skipped. Nothing the
// client sends or fails to read ends the connection otherwise.
class ControlClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MAX_LINE = 64 * 1024;
    static constexpr qint64 MAX_UNREAD = 1024 * 1024;

    ControlClient(QLocalSocket* socket, ControlCommands& commands, QObject* parent);

    bool subscribed() const { return subscribed_; }
    void sendEvent(const QByteArray& line);
    // Tells the client why it cannot be served and closes the connection.
    void turnAway(const QByteArray& line);

signals:
    // The connection is closed or dropped; the client is deleted later.
    void gone(ControlClient* client);

private:
    void serve();
    std::optional<QByteArray> nextLine();
    void answer(const QByteArray& line);
    void send(const QByteArray& line);
    void drop();

    QLocalSocket* socket_;
    ControlCommands& commands_;
    QByteArray pending_;
    bool skippingLongLine_ = false;
    bool subscribed_ = false;
    bool serveQueued_ = false;
    bool gone_ = false;
};
