#include "serial_link.h"

#include <QEventLoop>

#include <future>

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

void SerialLink::open(const std::string& portName, Opened opened)
{
    portName_ = portName;
    // The port is the one makeSerialPort made.
    post([portName, opened = std::move(opened)](PumpPort& port) {
        opened(static_cast<SerialPumpPort&>(port).open(portName));
    });
}

PortOpenResult SerialLink::open(const std::string& portName)
{
    std::promise<PortOpenResult> outcome;
    open(portName, [&outcome](const PortOpenResult& result) { outcome.set_value(result); });
    return outcome.get_future().get();
}
