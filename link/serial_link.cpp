#include "serial_link.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "pump_port.h"
#include "settings_file.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

constexpr int POLL_WAIT_MS = 2;
constexpr int WRITE_WAIT_MS = 50;

// The PumpPort over a QSerialPort; used only on the link thread.
class SerialPumpPort : public PumpPort {
public:
    explicit SerialPumpPort(QSerialPort& serial) : serial_(serial) {}

    void sendByte(std::uint8_t byte) override
    {
        if (!serial_.isOpen())
            return;
        const char c = static_cast<char>(byte);
        serial_.write(&c, 1);
        serial_.flush();
        if (serial_.bytesToWrite() > 0)
            serial_.waitForBytesWritten(WRITE_WAIT_MS);
    }

    Poll pollByte() override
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

private:
    Poll takeByte()
    {
        char c = 0;
        if (serial_.getChar(&c))
            return Poll::received(static_cast<std::uint8_t>(c));
        return lineHealthy() ? Poll::empty() : Poll::lineFailed();
    }

    // A time-out only says that nothing came; any other error is the line's.
    bool lineHealthy()
    {
        const auto error = serial_.error();
        if (error == QSerialPort::TimeoutError)
            serial_.clearError();
        return error == QSerialPort::NoError || error == QSerialPort::TimeoutError;
    }

    QSerialPort& serial_;
};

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

bool openSerial(QSerialPort& serial, const std::string& portName, std::string& failure)
{
    serial.setPortName(QString::fromStdString(devicePathForPortName(portName)));
    if (!serial.open(QIODevice::ReadWrite)) {
        failure = serial.errorString().toStdString();
        return false;
    }
    serial.setBaudRate(QSerialPort::Baud19200);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    requestLowLatency(serial);
    serial.clearError();
    return true;
}

} // namespace

// The link thread. Qt gives it an event dispatcher of its own before the
// serial port is created, as a QThread would have, so the port's socket
// notifiers work there; a std::thread is used so that its end is joined.
struct SerialLink::Worker {
    using Task = std::function<void(QSerialPort&, PumpPort&)>;

    Worker() : thread([this] { run(); }) {}

    void run()
    {
        { QEventLoop ensuresDispatcher; }
        QSerialPort serial;
        SerialPumpPort port(serial);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (tasks.empty())
                return;
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task(serial, port);
            lock.lock();
        }
    }

    void add(Task task)
    {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        changed.notify_all();
    }

    void finish()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread thread;
};

SerialLink::SerialLink() : worker_(std::make_unique<Worker>())
{
}

SerialLink::~SerialLink()
{
    worker_->finish();
}

bool SerialLink::open(const std::string& portName, std::string* failure)
{
    std::promise<bool> opened;
    auto outcome = opened.get_future();
    std::string reason;
    worker_->add([&opened, &reason, portName](QSerialPort& serial, PumpPort&) {
        if (serial.isOpen())
            serial.close();
        opened.set_value(openSerial(serial, portName, reason));
    });
    const bool ok = outcome.get();
    if (failure != nullptr)
        *failure = reason;
    return ok;
}

void SerialLink::post(std::function<void(PumpPort&)> job)
{
    worker_->add([job = std::move(job)](QSerialPort&, PumpPort& port) { job(port); });
}
