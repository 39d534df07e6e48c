#pragma once

#include <string>

#include <fcntl.h>
#include <unistd.h>

// A history grows over months: on disk, with nothing left to write back while
// it is read. A freshly generated one is synced first, so that its write-back
// does not fall into the times taken.
inline void syncToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}
