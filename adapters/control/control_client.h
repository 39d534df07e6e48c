#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>
#include <string>

class ControlCommands;
class QSocketNotifier;

// One connection to the control socket, on the socket's own descriptor so that
// nothing waits: requests are read a line at a time and answered in order, a few
// dozen per pass of the event loop, so a burst never holds the console's input.
// Requests wait while much of the replies is unread; events never wait: a
// client that lets 1 MiB go unread is dropped. A line longer than 64 KiB is
// answered with an error and skipped. A client that closes its sending side
// still gets the replies to every whole line it sent; a line cut off by a
// disconnect is not carried out.
class ControlClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MAX_LINE = 64 * 1024;
    static constexpr qsizetype MAX_UNREAD = 1024 * 1024;

    ControlClient(int descriptor, ControlCommands& commands, QObject* parent);
    ~ControlClient() override;

    bool subscribed() const { return subscribed_; }
    void sendEvent(const std::string& line);
    // Tells the client why it cannot be served and closes the connection.
    void turnAway(const QByteArray& line);

signals:
    // The connection is closed or dropped; the client is deleted later.
    void gone(ControlClient* client);

private:
    void readInput();
    void serve();
    void serveSoon();
    std::optional<QByteArray> nextLine();
    void answer(const QByteArray& line);
    void send(const QByteArray& line);
    void writeOutput();
    void closeWhenDone();
    void drop();

    int fd_;
    ControlCommands& commands_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QByteArray input_;
    QByteArray output_;
    bool inputEnded_ = false;
    bool skippingLongLine_ = false;
    bool subscribed_ = false;
    bool serveQueued_ = false;
    bool answering_ = false;  // a request is being carried out: its reply is still to come
    bool gone_ = false;
};
