/*
 * Implements the control-socket client. connectTo opens a non-blocking Unix stream socket. send
 * writes one newline-terminated request and returns the moment it was handed over. readAvailable
 * drains whatever has arrived and splits it into timestamped lines. find and reply search those
 * lines by time and content. Lines pile up in lines_ for the object's life, so every search sees
 * everything read since connecting. The pointers that find and reply return point into lines_, and
 * a later readAvailable that grows the vector can invalidate them.
 */
#include "control_line.h"

#include "monotonic.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

ControlLine::~ControlLine()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ControlLine::connectTo(const std::string& path)
{
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was value-initialised and at most size-1 bytes are copied, so sun_path always
    // ends in a zero byte; a longer path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return false;
    }
    // Non-blocking so that readAvailable's loop ends when nothing more is waiting instead of
    // stalling the caller.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

double ControlLine::send(const std::string& line)
{
    const std::string whole = line + "\n";
    // The time is taken just before the send call, and the call's result is not checked.
    const double at = monotonicNow();
    (void)::send(fd_, whole.data(), whole.size(), MSG_NOSIGNAL);
    return at;
}

bool ControlLine::readAvailable()
{
    char buffer[8192];
    ssize_t got = 0;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
        // Every line completed by one read gets that read's time. A line split over two reads is
        // stamped when its newline arrives.
        const double at = monotonicNow();
        pending_.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back({at, pending_.substr(0, end)});
            pending_.erase(0, end + 1);
        }
    }
    // read gives -1 once the socket is drained, which returns true; only 0, the peer's close,
    // returns false.
    return got != 0;
}

const ControlLine::Line* ControlLine::find(double from, const std::vector<std::string>& parts) const
{
    for (const Line& line : lines_) {
        if (line.at >= from && std::ranges::all_of(parts, [&](const std::string& part) {
                return line.text.find(part) != std::string::npos;
            }))
            return &line;
    }
    return nullptr;
}

const ControlLine::Line* ControlLine::reply(double from, int requestId) const
{
    const std::string id = "\"request_id\":" + std::to_string(requestId);
    for (const Line& line : lines_) {
        if (line.at < from)
            continue;
        const std::size_t at = line.text.find(id);
        // Checking the character after the id keeps id 1 from matching "request_id":12. It must be
        // ',' or '}'.
        const std::size_t after = at + id.size();
        if (at != std::string::npos && after < line.text.size() && (line.text[after] == ',' || line.text[after] == '}'))
            return &line;
    }
    return nullptr;
}
