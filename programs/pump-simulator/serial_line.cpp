/*
 * Opens the pump's end of the serial line, either as a new pseudo-terminal or as an existing
 * device, and sets raw 19200 8N1 with no flow control on the end the host uses. Both factories
 * return a SerialLine even when a step fails, with the reason in error_, so the caller must check
 * isOpen and error. For a pseudo-terminal both the master and the opened slave are held. The move
 * constructor sets the source's descriptors to -1, so only the new object's destructor closes
 * them.
 */
#include "serial_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// cfmakeraw turns off echo, line editing and character translation. The flag changes then force
// one stop bit, no parity, no hardware flow control and eight data bits, ignore modem lines and
// enable receiving.
bool makeRaw19200(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string failure(const char* what)
{
    // Reads errno, so it must be called straight after the failing call and before close or
    // anything else that can change errno.
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

SerialLine SerialLine::openPseudoTerminal()
{
    SerialLine line;
    line.fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line.fd_ < 0) {
        line.error_ = failure("posix_openpt");
        return line;
    }
    if (grantpt(line.fd_) != 0 || unlockpt(line.fd_) != 0) {
        line.error_ = failure("grantpt/unlockpt");
        ::close(line.fd_);
        line.fd_ = -1;
        return line;
    }
    char name[256] = {};
    if (ptsname_r(line.fd_, name, sizeof name) != 0) {
        line.error_ = failure("ptsname_r");
        ::close(line.fd_);
        line.fd_ = -1;
        return line;
    }
    line.hostPath_ = name;
    line.hostSideFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    // When this fails, fd_ stays open with error_ set, and main rejects any line whose error is
    // not empty.
    if (line.hostSideFd_ < 0 || !makeRaw19200(line.hostSideFd_)) {
        line.error_ = failure("setting up the pseudo-terminal");
        return line;
    }
    return line;
}

SerialLine SerialLine::openDevice(const std::string& path)
{
    SerialLine line;
    line.hostPath_ = path;
    line.fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line.fd_ < 0) {
        line.error_ = failure(path.c_str());
        return line;
    }
    if (!makeRaw19200(line.fd_))
        line.error_ = failure("configuring the device");
    return line;
}

SerialLine::SerialLine(SerialLine&& other) noexcept
    : fd_(other.fd_), hostSideFd_(other.hostSideFd_), hostPath_(std::move(other.hostPath_)), error_(std::move(other.error_))
{
    other.fd_ = -1;
    other.hostSideFd_ = -1;
}

SerialLine::~SerialLine()
{
    if (hostSideFd_ >= 0)
        ::close(hostSideFd_);
    if (fd_ >= 0)
        ::close(fd_);
}
