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

bool SerialLink::open(const std::string& portName, std::string* failure)
{
    bool opened = false;
    // The port is the one makeSerialPort made.
    post([&opened, portName, failure](PumpPort& port) {
        opened = static_cast<SerialPumpPort&>(port).open(portName, failure);
    });
    waitUntilIdle();
    return opened;
}
