/*
 * Makes a FIFO the simulator writes its byte log into, one "time in|out value" line per byte, and
 * parses it on each readAvailable call into timestamped bytes. Call readAvailable before find or
 * simulatorShare so that they see the latest bytes.
 */
#include "wire_log.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WireLog::WireLog(std::string path) : path_(std::move(path))
{
    // Read-write and non-blocking: the open does not wait for a writer, and a writer closing does
    // not give end of file.
    if (mkfifo(path_.c_str(), 0600) == 0)
        fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

WireLog::~WireLog()
{
    if (fd_ >= 0)
        ::close(fd_);
    unlink(path_.c_str());
}

void WireLog::readAvailable()
{
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
        pending_.append(buffer, std::size_t(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        double at = 0;
        char direction[16] = {};
        unsigned value = 0;
        if (std::sscanf(pending_.c_str() + start, "%lf %15s %u", &at, direction, &value) == 3)
            bytes_.push_back({at, std::string(direction) == "in", std::uint8_t(value)});
    }
    // Keeps the unfinished last line for the next call.
    pending_.erase(0, start);
}

const WireLog::Byte* WireLog::find(bool toPump, std::uint8_t value, double from) const
{
    for (const Byte& b : bytes_)
        if (b.at >= from && b.toPump == toPump && b.value == value)
            return &b;
    return nullptr;
}

// Sums the time from each byte to the pump to the first byte back after it; a later command
// replaces an unanswered one. A command at 1.00 s answered at 1.02 s adds 0.02.
double WireLog::simulatorShare(double from, double to) const
{
    double share = 0;
    const Byte* command = nullptr;
    for (const Byte& b : bytes_) {
        if (b.at < from || b.at > to)
            continue;
        if (b.toPump)
            command = &b;
        else if (command)
            share += b.at - command->at, command = nullptr;
    }
    return share;
}
