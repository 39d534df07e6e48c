#include "serial_pump_port.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

using namespace std::chrono;

constexpr milliseconds POLL_WAIT{2};
constexpr int WRITE_WAIT_MS = 50;

void requestLowLatency([[maybe_unused]] QSerialPort& serial)
{
#ifdef __linux__
    // Lets the driver hand each byte over at once. Drivers without the setting
    // (pseudo-terminals, some adapters) refuse it.
    serial_struct settings{};
    const int fd = static_cast<int>(serial.handle());
    if (ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &settings);
    }
#endif
}

// Why the open failed, in the port's own words. Qt reports a port locked by
// another program as a permission error too; only the device's own access
// rights tell a missing permission from a busy port. A file or device that
// opened but has no line settings (/dev/null, a regular file) is named as not
// a serial port, before the system's own words for it.
PortOpenResult openFailure(const QSerialPort& serial, const std::string& devicePath)
{
    std::string text = serial.errorString().toStdString();
    bool missingPermission = false;
    if (serial.error() == QSerialPort::PermissionError) {
        missingPermission = ::access(devicePath.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
        text = std::strerror(missingPermission ? EACCES : EBUSY);
    } else if (serial.errorString() == QString::fromLocal8Bit(std::strerror(ENOTTY))) {
        text = "not a serial port: " + text;
    }
    return PortOpenResult::failure(devicePath + ": " + text, missingPermission);
}

// Milliseconds for poll(): -1 without a deadline, rounded up so that a wait
// never ends before its deadline.
int pollTimeout(PumpPort::TimePoint deadline)
{
    if (deadline == PumpPort::NO_DEADLINE)
        return -1;
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

} // namespace

SerialPumpPort::SerialPumpPort() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeFd_ < 0)
        wakeError_ = errno;
}

SerialPumpPort::~SerialPumpPort()
{
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

PortOpenResult SerialPumpPort::open(const std::string& portName)
{
    portName_ = portName;
    failed_ = false;
    if (serial_.isOpen())
        serial_.close();
    const std::string devicePath = devicePathForPortName(portName);
    // Without its wake-up handle STOP could not end a wait on the line.
    if (wakeFd_ < 0)
        return PortOpenResult::failure(devicePath + ": no wake-up handle for STOP: " + std::strerror(wakeError_));
    serial_.setPortName(QString::fromStdString(devicePath));
    if (!serial_.open(QIODevice::ReadWrite))
        return openFailure(serial_, devicePath);
    serial_.setBaudRate(QSerialPort::Baud19200);
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setStopBits(QSerialPort::OneStop);
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    requestLowLatency(serial_);
    serial_.clearError();
    return PortOpenResult::success();
}

void SerialPumpPort::sendByte(std::uint8_t byte)
{
    if (!serial_.isOpen())
        return;
    const char c = static_cast<char>(byte);
    serial_.write(&c, 1);
    serial_.flush();
    if (serial_.bytesToWrite() > 0)
        serial_.waitForBytesWritten(WRITE_WAIT_MS);
}

Poll SerialPumpPort::pollByte()
{
    if (!serial_.isOpen()) {
        // Nothing can arrive, but a poll still takes its time: a probe of an
        // unopened port waits as long as one of a silent pump.
        QThread::msleep(POLL_WAIT.count());
        return Poll::empty();
    }
    return receive(steady_clock::now() + POLL_WAIT, false);
}

Poll SerialPumpPort::waitByte(TimePoint deadline)
{
    if (!serial_.isOpen())
        return Poll::lineFailed();
    return receive(deadline, true);
}

void SerialPumpPort::wake()
{
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void SerialPumpPort::discardInput()
{
    if (serial_.isOpen() && !failed_)
        serial_.clear(QSerialPort::Input);
}

// A line that failed, or hung up while nobody read it (an adapter pulled out,
// or the device behind the name replaced), is opened again by its name.
void SerialPumpPort::reopenIfFailed()
{
    if (portName_.empty() || (serial_.isOpen() && !failed_ && !hungUp()))
        return;
    open(portName_);
}

Poll SerialPumpPort::receive(TimePoint deadline, bool wakeable)
{
    for (;;) {
        if (failed_)
            return Poll::lineFailed();
        if (serial_.bytesAvailable() > 0)
            return takeByte();
        switch (waitReadable(deadline, wakeable)) {
        case Ready::Woken:
        case Ready::TimedOut: return Poll::empty();
        case Ready::Failed: failed_ = true; return Poll::lineFailed();
        case Ready::Bytes:
            // Qt reads what the descriptor holds; finding nothing there (and no
            // error) only happens on a line that is going away.
            if (!serial_.waitForReadyRead(0) && serial_.bytesAvailable() == 0 && (!lineHealthy() || hungUp()))
                failed_ = true;
            break;
        }
    }
}

SerialPumpPort::Ready SerialPumpPort::waitReadable(TimePoint deadline, bool wakeable)
{
    pollfd fds[2] = {{static_cast<int>(serial_.handle()), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, wakeable ? 2 : 1, pollTimeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Ready::Failed;
        if (wakeable && (fds[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
            return Ready::Woken;
        }
        if (fds[0].revents & POLLIN)
            return Ready::Bytes;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Ready::Failed;
        if (ready == 0)
            return Ready::TimedOut;
    }
}

Poll SerialPumpPort::takeByte()
{
    char c = 0;
    if (serial_.getChar(&c))
        return Poll::received(static_cast<std::uint8_t>(c));
    if (!lineHealthy())
        failed_ = true;
    return failed_ ? Poll::lineFailed() : Poll::empty();
}

// A time-out only says that nothing came; any other error is the line's.
bool SerialPumpPort::lineHealthy()
{
    const auto error = serial_.error();
    if (error == QSerialPort::TimeoutError)
        serial_.clearError();
    return error == QSerialPort::NoError || error == QSerialPort::TimeoutError;
}

bool SerialPumpPort::hungUp() const
{
    pollfd fd{static_cast<int>(serial_.handle()), 0, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

namespace {

// The n of "COMn" (any case) when n is 1..256 written without leading zeros; 0 otherwise.
int comPortNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    if (name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= 256 ? number : 0;
}

} // namespace

std::string devicePathForPortName(const std::string& portName)
{
    if (portName.find('/') != std::string::npos)
        return portName;
    if (const int number = comPortNumber(portName))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + portName;
}
