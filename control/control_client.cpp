#include "control_client.h"

#include <QLocalSocket>
#include <QTimer>

#include "control_commands.h"
#include "control_protocol.h"

namespace {

// Requests answered in one pass of the event loop before the console's own
// events get their turn.
constexpr int LINES_PER_PASS = 32;
// Unread replies beyond this hold the next requests until the client reads.
constexpr qint64 REPLIES_WAIT_AT = 256 * 1024;

} // namespace

ControlClient::ControlClient(QLocalSocket* socket, ControlCommands& commands, QObject* parent)
    : QObject(parent), socket_(socket), commands_(commands)
{
    socket_->setParent(this);
    // What the client sends beyond this waits in the system until it is read,
    // so a client that writes without end holds no more than this of ours.
    socket_->setReadBufferSize(MAX_LINE);
    connect(socket_, &QLocalSocket::readyRead, this, &ControlClient::serve);
    connect(socket_, &QLocalSocket::bytesWritten, this, &ControlClient::serve);
    connect(socket_, &QLocalSocket::disconnected, this, &ControlClient::drop);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::SocketTimeoutError)
            drop();
    });
    QTimer::singleShot(0, this, &ControlClient::serve);
}

void ControlClient::serve()
{
    serveQueued_ = false;
    for (int served = 0; !gone_; ++served) {
        if (socket_->bytesToWrite() > REPLIES_WAIT_AT)
            return; // bytesWritten serves again
        if (served == LINES_PER_PASS) {
            if (!serveQueued_) {
                serveQueued_ = true;
                QTimer::singleShot(0, this, &ControlClient::serve);
            }
            return;
        }
        const auto line = nextLine();
        if (!line)
            return;
        answer(*line);
    }
}

// The next whole line, reading from the socket as needed; a line over the limit
// is answered with an error as soon as it is seen, and skipped up to its end.
std::optional<QByteArray> ControlClient::nextLine()
{
    for (;;) {
        const qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (std::exchange(skippingLongLine_, false))
                continue;
            if (line.size() <= MAX_LINE)
                return line;
            send(ControlProtocol::errorLine(QJsonValue::Undefined, QStringLiteral("request line longer than 65536 bytes")));
            continue;
        }
        if (pending_.size() > MAX_LINE) {
            if (!skippingLongLine_)
                send(ControlProtocol::errorLine(QJsonValue::Undefined,
                                                QStringLiteral("request line longer than 65536 bytes")));
            skippingLongLine_ = true;
            pending_.clear();
        }
        const QByteArray more = socket_->read(MAX_LINE);
        if (more.isEmpty())
            return std::nullopt;
        pending_.append(more);
    }
}

void ControlClient::answer(const QByteArray& line)
{
    if (line.trimmed().isEmpty())
        return;
    const ControlProtocol::Request request = ControlProtocol::parseRequest(line);
    if (!request.error.isEmpty()) {
        send(ControlProtocol::errorLine(request.id, request.error));
        return;
    }
    if (request.name == QLatin1String("subscribe")) {
        if (!request.args.isEmpty()) {
            send(ControlProtocol::errorLine(request.id, QStringLiteral("usage: subscribe")));
            return;
        }
        subscribed_ = true;
        send(ControlProtocol::successLine(request.id, QJsonValue::Null));
        return;
    }
    const ControlCommands::Result result = commands_.execute(request.name, request.args);
    send(result.error.isEmpty() ? ControlProtocol::successLine(request.id, result.data)
                                : ControlProtocol::errorLine(request.id, result.error));
}

void ControlClient::sendEvent(const QByteArray& line) { send(line); }

void ControlClient::send(const QByteArray& line)
{
    if (gone_)
        return;
    if (socket_->bytesToWrite() + line.size() > MAX_UNREAD) {
        drop();
        return;
    }
    socket_->write(line);
}

void ControlClient::turnAway(const QByteArray& line)
{
    socket_->write(line);
    socket_->flush();
    gone_ = true;
    socket_->disconnectFromServer();
    emit gone(this);
}

void ControlClient::drop()
{
    if (std::exchange(gone_, true))
        return;
    socket_->abort();
    emit gone(this);
}
