#include "control_client.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "control_commands.h"
#include "control_protocol.h"

namespace {

// Requests answered in one pass of the event loop before the console's own
// events get their turn.
constexpr int LINES_PER_PASS = 32;
// Unread replies beyond this hold the next requests until the client reads.
constexpr qsizetype REPLIES_WAIT_AT = 256 * 1024;

QByteArray bytes(const std::string& line) { return QByteArray::fromStdString(line); }

QByteArray longLineError()
{
    return bytes(ControlProtocol::errorLine(std::nullopt, "request line longer than 65536 bytes"));
}

} // namespace

ControlClient::ControlClient(int descriptor, ControlCommands& commands, QObject* parent)
    : QObject(parent), fd_(descriptor), commands_(commands)
{
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(readable_.get(), &QSocketNotifier::activated, this, &ControlClient::readInput);
    connect(writable_.get(), &QSocketNotifier::activated, this, &ControlClient::writeOutput);
}

ControlClient::~ControlClient()
{
    readable_.reset();
    writable_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

// Takes what the client sent, as long as no more than a long line waits unread:
// beyond that the client's sending waits in the system.
void ControlClient::readInput()
{
    char buffer[16 * 1024];
    while (input_.size() < 2 * MAX_LINE) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            input_.append(buffer, got);
            continue;
        }
        if (got == 0) {
            inputEnded_ = true;
            readable_->setEnabled(false);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            drop();
            return;
        }
        break;
    }
    if (input_.size() >= 2 * MAX_LINE)
        readable_->setEnabled(false);
    serve();
}

void ControlClient::serveSoon()
{
    if (std::exchange(serveQueued_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        serveQueued_ = false;
        serve();
    });
}

void ControlClient::serve()
{
    for (int served = 0; !gone_; ++served) {
        if (output_.size() > REPLIES_WAIT_AT)
            return; // served again once the client has read
        if (served == LINES_PER_PASS) {
            serveSoon();
            return;
        }
        const auto line = nextLine();
        if (!line)
            break;
        answer(*line);
    }
    if (gone_)
        return;
    if (!inputEnded_)
        readable_->setEnabled(true);
    closeWhenDone();
}

// The next whole line; a line over the limit is answered with an error as soon
// as it is seen, and skipped up to its end.
std::optional<QByteArray> ControlClient::nextLine()
{
    for (;;) {
        const qsizetype end = input_.indexOf('\n');
        if (end < 0) {
            if (input_.size() > MAX_LINE) {
                if (!std::exchange(skippingLongLine_, true))
                    send(longLineError());
                input_.clear();
            }
            return std::nullopt;
        }
        QByteArray line = input_.left(end);
        input_.remove(0, end + 1);
        if (std::exchange(skippingLongLine_, false))
            continue;
        if (line.size() <= MAX_LINE)
            return line;
        send(longLineError());
    }
}

void ControlClient::answer(const QByteArray& line)
{
    if (line.trimmed().isEmpty())
        return;
    const ControlProtocol::Request request
        = ControlProtocol::parseRequest(std::string_view(line.constData(), std::size_t(line.size())));
    if (!request.error.empty()) {
        send(bytes(ControlProtocol::errorLine(request.id, request.error)));
        return;
    }
    if (request.name == "subscribe") {
        if (!request.args.empty()) {
            send(bytes(ControlProtocol::errorLine(request.id, "usage: subscribe")));
            return;
        }
        subscribed_ = true;
        send(bytes(ControlProtocol::successLine(request.id, nullptr)));
        return;
    }
    // The command's own events may be sent before its reply; the connection
    // stays open for the reply.
    answering_ = true;
    const ControlCommands::Result result = commands_.execute(request.name, request.args);
    answering_ = false;
    send(bytes(result.error ? ControlProtocol::errorLine(request.id, *result.error)
                            : ControlProtocol::successLine(request.id, result.data)));
}

void ControlClient::sendEvent(const std::string& line) { send(bytes(line)); }

void ControlClient::send(const QByteArray& line)
{
    if (gone_)
        return;
    if (output_.size() + line.size() > MAX_UNREAD) {
        drop();
        return;
    }
    output_.append(line);
    writeOutput();
}

void ControlClient::writeOutput()
{
    while (!output_.isEmpty() && !gone_) {
        const ssize_t sent = ::send(fd_, output_.constData(), static_cast<size_t>(output_.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            output_.remove(0, sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable_->setEnabled(true);
            return;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        drop();
        return;
    }
    if (gone_)
        return;
    writable_->setEnabled(false);
    // Requests held back while the replies were unread go on.
    if (!input_.isEmpty())
        serveSoon();
    closeWhenDone();
}

// A client that has sent all it will send is closed once every whole line is
// answered and read out.
void ControlClient::closeWhenDone()
{
    if (inputEnded_ && !gone_ && !answering_ && output_.isEmpty() && input_.indexOf('\n') < 0) {
        gone_ = true;
        emit gone(this);
    }
}

void ControlClient::turnAway(const QByteArray& line)
{
    (void)::send(fd_, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    gone_ = true;
    emit gone(this);
}

void ControlClient::drop()
{
    if (std::exchange(gone_, true))
        return;
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    emit gone(this);
}
