#include "serial_link.h"

#include <QEventLoop>

#include "serial_pump_port.h"

namespace {

// Runs on the job thread. A QEventLoop gives that thread Qt's event dispatcher,
// as a QThread would have, before the serial port is created, so the port's
// socket notifiers work there.
std::unique_ptr<PumpPort> makeSerialPort()
{
    { QEventLoop ensuresDispatcher; }
    return std::make_unique<SerialPumpPort>();
}

} // namespace

SerialLink::SerialLink() : JobThread(&makeSerialPort)
{
}

PortOpenResult SerialLink::open(const std::string& portName)
{
    portName_ = portName;
    PortOpenResult opened;
    // The port is the one makeSerialPort made.
    post([&opened, portName](PumpPort& port) { opened = static_cast<SerialPumpPort&>(port).open(portName); });
    waitUntilIdle();
    return opened;
}
