#include "byte_log.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

ByteLog::~ByteLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ByteLog::open(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

long long ByteLog::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void ByteLog::write(const char* direction, std::uint8_t byte, long long monotonicNs) const
{
    if (fd_ < 0)
        return;
    const std::string text = line(monotonicNs, direction, byte);
    // One write per line, so a reader never sees half a line; a reader that
    // went away costs nothing but the line.
    [[maybe_unused]] const ssize_t written = ::write(fd_, text.data(), text.size());
}

std::string ByteLog::line(long long monotonicNs, const char* direction, std::uint8_t byte)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%09lld %s %u\n", monotonicNs / 1'000'000'000, monotonicNs % 1'000'000'000,
                  direction, unsigned(byte));
    return text;
}
