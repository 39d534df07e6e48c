#include "serial_link.h"

#include <QEventLoop>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "serial_pump_port.h"

// The link thread. Qt gives it an event dispatcher of its own before the
// serial port is created, as a QThread would have, so the port's socket
// notifiers work there; a std::thread is used so that its end is joined.
struct SerialLink::Worker {
    using Task = std::function<void(SerialPumpPort&)>;

    Worker() : thread([this] { run(); }) {}

    void run()
    {
        { QEventLoop ensuresDispatcher; }
        SerialPumpPort serialPort;
        std::unique_lock lock(mutex);
        port = &serialPort;
        for (;;) {
            changed.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (tasks.empty())
                break;
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task(serialPort);
            lock.lock();
        }
        port = nullptr;
    }

    void add(Task task)
    {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        changed.notify_all();
    }

    void wake()
    {
        std::lock_guard lock(mutex);
        if (port)
            port->wake();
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
    SerialPumpPort* port = nullptr;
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

PortOpenResult SerialLink::open(const std::string& portName)
{
    std::promise<PortOpenResult> opened;
    auto outcome = opened.get_future();
    worker_->add([&opened, portName](SerialPumpPort& port) { opened.set_value(port.open(portName)); });
    return outcome.get();
}

void SerialLink::post(std::function<void(PumpPort&)> job)
{
    worker_->add([job = std::move(job)](SerialPumpPort& port) { job(port); });
}

void SerialLink::wake()
{
    worker_->wake();
}
