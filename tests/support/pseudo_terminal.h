#pragma once

#include <fcntl.h>
#include <termios.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// The host end of a new pseudo-terminal: a serial device that is there, owned
// by the test for as long as this object lives.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0)
            path_ = ptsname(fd_);
    }
    ~PseudoTerminal()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    // The host end, to play the pump on.
    int fd() const { return fd_; }

    // Bytes pass both ways as they are, no line discipline.
    void makeRaw()
    {
        termios raw{};
        tcgetattr(fd_, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd_, TCSANOW, &raw);
    }

    // The device hangs up, as an unplugged adapter does.
    void hangUp()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string path_;
};
