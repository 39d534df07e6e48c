#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <optional>
#include <vector>

// Clients of the control socket for the tests. Each waits on the Qt event loop,
// so the console in the same thread goes on serving while they wait.

// socat between the test and the socket: raw lines, written by nobody here.
class SocatClient {
public:
    explicit SocatClient(const QString& socketPath);
    ~SocatClient();

    void sendLine(const QByteArray& line);
    // Sends {"command": command, "request_id": id}.
    void request(const QJsonArray& command, int id);
    // Closes socat's input: socat closes its sending side of the socket.
    void endInput();
    // The next line from the console, or nothing within the time.
    std::optional<QJsonObject> nextLine(int timeoutMs = 5000);
    // The same, as the bytes that came (without the line end).
    std::optional<QByteArray> nextRawLine(int timeoutMs = 5000);
    // The reply to the request, keeping the events before it in events.
    QJsonObject replyTo(int id);
    // Sends the command and returns its reply.
    QJsonObject call(const QJsonArray& command);
    // Events up to the first of this name (kept in events), or nothing.
    std::optional<QJsonObject> waitEvent(const QString& name, int timeoutMs = 10000);

    std::vector<QJsonObject> events;
    QProcess process;

private:
    QByteArray buffer_;
    int nextId_ = 1000;
};

// A plain socket in the test's hands, for what a well-behaved client never does.
class RawClient {
public:
    // Connects at once; connected() tells whether it worked.
    explicit RawClient(const QString& socketPath);
    ~RawClient();
    bool connected() const { return fd_ >= 0; }
    int connectError() const { return error_; }

    void send(const QByteArray& bytes);
    // Closes the sending side: the console sees the end of the requests.
    void endSending();
    // The next line, or nothing within the time or once the console closed.
    std::optional<QByteArray> nextLine(int timeoutMs = 5000);
    // Whether the console closed the connection within the time.
    bool closedByConsole(int timeoutMs = 5000);
    void close();

private:
    bool readSome();
    int fd_ = -1;
    int error_ = 0;
    bool eof_ = false;
    QByteArray buffer_;
};

QJsonArray command(std::initializer_list<const char*> parts);
