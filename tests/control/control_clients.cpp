/*
 * Test clients for the console's control socket, one driving socat as a child process and one
 * holding a raw nonblocking Unix socket. Both keep a byte buffer and split it at '\n', waiting
 * with QTest::qWaitFor so the console running in the same thread keeps being served. SocatClient
 * writes JSON requests numbered from an increasing id, takes the reply with the matching
 * request_id and stores any event lines it passes in events, which waitEvent searches before it
 * reads more. RawClient sends in a loop that waits while the socket is full, and it records the
 * console closing its side as end of input.
 */
#include "control_clients.h"

#include <QJsonDocument>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QJsonArray command(std::initializer_list<const char*> parts)
{
    QJsonArray array;
    for (const char* part : parts)
        array.append(QString::fromUtf8(part));
    return array;
}

SocatClient::SocatClient(const QString& socketPath)
{
    // socat's -t 30 lets it wait up to 30 s after one side ends, so replies can still arrive after
    // endInput.
    process.start(QStringLiteral("socat"), {QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-"),
                                            QStringLiteral("UNIX-CONNECT:") + socketPath});
    process.waitForStarted();
}

SocatClient::~SocatClient()
{
    process.kill();
    process.waitForFinished();
}

void SocatClient::sendLine(const QByteArray& line) { process.write(line + '\n'); }

void SocatClient::request(const QJsonArray& command, int id)
{
    const QJsonObject request{{"command", command}, {"request_id", id}};
    sendLine(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

void SocatClient::endInput() { process.closeWriteChannel(); }

std::optional<QByteArray> SocatClient::nextRawLine(int timeoutMs)
{
    auto lineReady = [&] {
        // The buffer is checked once before any wait, so a line already received comes back
        // without waiting.
        buffer_.append(process.readAllStandardOutput());
        return buffer_.contains('\n');
    };
    if (!lineReady() && !QTest::qWaitFor(lineReady, timeoutMs))
        return std::nullopt;
    const qsizetype end = buffer_.indexOf('\n');
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    return line;
}

std::optional<QJsonObject> SocatClient::nextLine(int timeoutMs)
{
    const auto line = nextRawLine(timeoutMs);
    if (!line)
        return std::nullopt;
    // A line that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(*line).object();
}

QJsonObject SocatClient::replyTo(int id)
{
    // Lines that are neither events nor this reply are dropped; on a timeout an empty object is
    // returned.
    while (const auto line = nextLine()) {
        if (line->contains(QStringLiteral("event")))
            events.push_back(*line);
        else if (line->value(QStringLiteral("request_id")).toInt() == id)
            return *line;
    }
    return {};
}

QJsonObject SocatClient::call(const QJsonArray& command)
{
    // Ids start at 1001, since nextId_ begins at 1000 and is incremented first.
    const int id = ++nextId_;
    request(command, id);
    return replyTo(id);
}

std::optional<QJsonObject> SocatClient::waitEvent(const QString& name, int timeoutMs)
{
    // Stored events are not removed, so an event already seen is returned again on every call.
    for (const QJsonObject& seen : events) {
        if (seen.value(QStringLiteral("event")).toString() == name)
            return seen;
    }
    // Replies met while waiting for an event are discarded.
    while (const auto line = nextLine(timeoutMs)) {
        if (!line->contains(QStringLiteral("event")))
            continue;
        events.push_back(*line);
        if (line->value(QStringLiteral("event")).toString() == name)
            return *line;
    }
    return std::nullopt;
}

RawClient::RawClient(const QString& socketPath)
{
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    // The address was zero-filled and the copy leaves the last byte alone, so the path stays
    // terminated; a longer path is cut short.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is kept before close, which could change it.
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Nonblocking mode makes read and send return EAGAIN rather than block the thread that runs
    // the console.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

RawClient::~RawClient() { close(); }

void RawClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Sends everything, letting the console read while the socket is full.
void RawClient::send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer report an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (errno == EAGAIN)
            QTest::qWait(1);
        else
            return;
    }
}

void RawClient::endSending() { ::shutdown(fd_, SHUT_WR); }

bool RawClient::readSome()
{
    char chunk[4096];
    for (;;) {
        // Reads until the socket is empty; a read of 0 means the console closed its side, and any
        // error other than EAGAIN or EINTR is treated the same way.
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            eof_ = true;
        return true;
    }
}

std::optional<QByteArray> RawClient::nextLine(int timeoutMs)
{
    auto ready = [&] {
        readSome();
        return buffer_.contains('\n') || eof_;
    };
    // At end of input without a whole line, nothing is returned and any partial bytes stay in the
    // buffer.
    if (!QTest::qWaitFor(ready, timeoutMs) || !buffer_.contains('\n'))
        return std::nullopt;
    const qsizetype end = buffer_.indexOf('\n');
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    return line;
}

bool RawClient::closedByConsole(int timeoutMs)
{
    return QTest::qWaitFor([&] {
        readSome();
        return eof_;
    }, timeoutMs);
}
