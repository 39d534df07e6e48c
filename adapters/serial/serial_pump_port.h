#pragma once

#include <QSerialPort>

#include <string>

#include "port_open_result.h"
#include "pump_port.h"

// The PumpPort over a serial line (Qt SerialPort). It must be created, used and
// destroyed on one thread that has a Qt event dispatcher: the job thread. Only
// wake() may be called from other threads.
//
// Waits block on the port's file descriptor and on an event descriptor that
// wake() signals; QSerialPort then takes the bytes that arrived. An empty wait
// costs no wake-up and no error text.
class SerialPumpPort : public PumpPort {
public:
    SerialPumpPort();
    ~SerialPumpPort() override;
    SerialPumpPort(const SerialPumpPort&) = delete;
    SerialPumpPort& operator=(const SerialPumpPort&) = delete;

    // Closes the port if open, then opens and configures the named port
    // (19200 8N1, no flow control, exclusive access). The name is kept for
    // reopenIfFailed, also when the open fails. A port whose wake-up handle
    // could not be made refuses to open, with the reason.
    PortOpenResult open(const std::string& portName);

    void sendByte(std::uint8_t byte) override;
    Poll pollByte() override;
    Poll waitByte(TimePoint deadline) override;
    void wake() override;
    void discardInput() override;
    void reopenIfFailed() override;

private:
    enum class Ready { Bytes, Woken, TimedOut, Failed };
    Poll receive(TimePoint deadline, bool wakeable);
    Ready waitReadable(TimePoint deadline, bool wakeable);
    Poll takeByte();
    bool lineHealthy();
    bool hungUp() const;

    QSerialPort serial_;
    std::string portName_;
    int wakeFd_ = -1;
    int wakeError_ = 0; // errno of the wake-up handle that could not be made
    bool failed_ = false;
};

// The device a port name stands for: a name with "/" as it stands, "COMn"
// (1..256, any case) as /dev/ttyS(n-1), anything else as /dev/NAME.
std::string devicePathForPortName(const std::string& portName);
