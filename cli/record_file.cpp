/*
 * Appends lines to a file through a raw descriptor that RecordFile owns. open sets the descriptor,
 * append writes one whole line and syncs it, and the destructor closes it.
 */
#include "record_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

RecordFile::~RecordFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RecordFile::open(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0 ? std::string() : std::strerror(errno);
}

std::string RecordFile::append(const std::string& line)
{
    const std::string text = line + '\n';
    std::size_t written = 0;
    // write may take only part of the text, so it loops until all is written and retries
    // interrupted writes.
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? std::strerror(errno) : "nothing could be written";
        written += std::size_t(n);
    }
    // EINVAL from fsync (a target that cannot be synced) is not treated as a failure.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        return std::strerror(errno);
    return {};
}
