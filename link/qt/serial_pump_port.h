#pragma once

#include <QSerialPort>

#include <string>

#include "pump_port.h"

// The PumpPort over a serial line (Qt SerialPort). It must be created, used and
// destroyed on one thread that has a Qt event dispatcher: the job thread.
class SerialPumpPort : public PumpPort {
public:
    // Closes the port if open, then opens and configures the named port
    // (19200 8N1, no flow control, exclusive access): false when it cannot be
    // opened, with the port's own reason in `failure` when one is given.
    bool open(const std::string& portName, std::string* failure = nullptr);

    void sendByte(std::uint8_t byte) override;
    Poll pollByte() override;

private:
    Poll takeByte();
    bool lineHealthy();

    QSerialPort serial_;
};

// The device a port name stands for: a name with "/" as it stands, "COMn"
// (1..256, any case) as /dev/ttyS(n-1), anything else as /dev/NAME.
std::string devicePathForPortName(const std::string& portName);
