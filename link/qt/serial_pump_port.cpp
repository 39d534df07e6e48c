#include "serial_pump_port.h"

#include <QString>
#include <QThread>

#include <cctype>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

constexpr int POLL_WAIT_MS = 2;
constexpr int WRITE_WAIT_MS = 50;

void requestLowLatency([[maybe_unused]] QSerialPort& serial)
{
#ifdef __linux__
    // Lets the driver hand each byte over at once, so 2 ms polls see replies in
    // time. Drivers without the setting (pseudo-terminals, some adapters) refuse it.
    serial_struct settings{};
    const int fd = static_cast<int>(serial.handle());
    if (ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &settings);
    }
#endif
}

} // namespace

bool SerialPumpPort::open(const std::string& portName, std::string* failure)
{
    if (serial_.isOpen())
        serial_.close();
    serial_.setPortName(QString::fromStdString(devicePathForPortName(portName)));
    if (!serial_.open(QIODevice::ReadWrite)) {
        if (failure != nullptr)
            *failure = serial_.errorString().toStdString();
        return false;
    }
    serial_.setBaudRate(QSerialPort::Baud19200);
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setStopBits(QSerialPort::OneStop);
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    requestLowLatency(serial_);
    serial_.clearError();
    return true;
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
        QThread::msleep(POLL_WAIT_MS);
        return Poll::empty();
    }
    if (serial_.bytesAvailable() > 0 || serial_.waitForReadyRead(POLL_WAIT_MS))
        return takeByte();
    return lineHealthy() ? Poll::empty() : Poll::lineFailed();
}

Poll SerialPumpPort::takeByte()
{
    char c = 0;
    if (serial_.getChar(&c))
        return Poll::received(static_cast<std::uint8_t>(c));
    return lineHealthy() ? Poll::empty() : Poll::lineFailed();
}

// A time-out only says that nothing came; any other error is the line's.
bool SerialPumpPort::lineHealthy()
{
    const auto error = serial_.error();
    if (error == QSerialPort::TimeoutError)
        serial_.clearError();
    return error == QSerialPort::NoError || error == QSerialPort::TimeoutError;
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
