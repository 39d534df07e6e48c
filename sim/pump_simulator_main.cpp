// pump-simulator: serves the pump controller model on a pseudo-terminal or a
// serial device, in real time scaled by --speed.

#include "pump_controller.h"
#include "serial_line.h"
#include "simulator_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono;
using Duration = PumpController::Duration;

// Set by the signal handler and read by the run loop; sig_atomic_t makes that write safe in a
// handler.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

class Server {
public:
    // start_ is taken at construction, so pump time starts at zero here.
    Server(const SimulatorOptions& options, const SerialLine& line) : options_(options), line_(line), pump_(options.pump) {}

    int run()
    {
        while (!stopRequested) {
            // The pump catches up first; then its replies go out, and only then is the hang-up
            // checked.
            pump_.advanceTo(pumpNow());
            sendOutput();
            if (!pump_.lineUp()) {
                std::cerr << "pump-simulator: the line hangs up\n";
                logTravel();
                return 0;
            }
            pollfd p{line_.fd(), POLLIN, 0};
            // Sleeps until the pump's next event or a host byte, whichever comes first.
            const int ready = poll(&p, 1, millisecondsToNextEvent());
            // EINTR, from a stop signal, goes back to the loop test, which then ends the loop.
            if (ready < 0 && errno != EINTR) {
                std::perror("pump-simulator: poll");
                return 1;
            }
            if (ready > 0 && (p.revents & POLLIN))
                receiveAll();
            else if (ready > 0)
                usleep(10'000);  // the line is down for now (POLLHUP/POLLERR): look again soon
        }
        pump_.advanceTo(pumpNow());
        logTravel();
        return 0;
    }

private:
    Duration pumpNow() const
    {
        // Pump time is wall time elapsed times speed. At speed 4, 2.5 s of wall time is 10 s of
        // pump time.
        return duration_cast<Duration>(duration<double>(steady_clock::now() - start_) * options_.speed);
    }

    // Wakes at least twice a second, so a stop signal that comes just before
    // the wait is seen soon.
    int millisecondsToNextEvent() const
    {
        double wait = 500;
        if (const auto next = pump_.nextEventTime())
            wait = std::clamp(duration<double, std::milli>(*next - pumpNow()).count() / options_.speed, 0.0, wait);
        // Rounding up keeps a wait of 0.4 ms from becoming 0, which would spin until the event
        // time.
        return static_cast<int>(std::ceil(wait));
    }

    void receiveAll()
    {
        unsigned char buffer[256];
        const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
        if (n <= 0) {
            // End of file or a real error means the line is gone for now; the pause keeps the loop
            // from spinning.
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                usleep(10'000);
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // Each byte is taken in at its own arrival time, and replies are sent right after it,
            // so each answer follows its question.
            pump_.advanceTo(pumpNow());
            log("host -> pump", buffer[i]);
            pump_.receive(buffer[i]);
            sendOutput();
        }
    }

    void sendOutput()
    {
        for (const auto& out : pump_.takeOutput()) {
            // A byte the line cannot take is dropped, not retried; the log shows it.
            const bool written = ::write(line_.fd(), &out.byte, 1) == 1;
            log(written ? "pump -> host" : "pump -> host (line full, dropped)", out.byte);
        }
    }

    void log(const char* direction, std::uint8_t byte) const
    {
        if (!options_.verbose)
            return;
        const double wall = duration<double>(steady_clock::now() - start_).count();
        const double pump = duration<double>(pump_.now()).count();
        std::fprintf(stderr, "%10.3f s  pump %11.3f s  %s %3u (0x%02X)\n", wall, pump, direction, unsigned(byte), unsigned(byte));
    }

    // How far each plunger moved forward in runs, so that a host's count of
    // what was dispensed can be checked against it.
    void logTravel() const
    {
        if (!options_.verbose)
            return;
        for (Channel c : {Channel::A, Channel::B})
            std::fprintf(stderr, "pump-simulator: channel %c moved forward %lld steps (%.6f mm)\n",
                         c == Channel::A ? 'A' : 'B', static_cast<long long>(pump_.forwardSteps(c)),
                         double(pump_.forwardSteps(c)) / pump_.stepsPerMm());
    }

    const SimulatorOptions& options_;
    const SerialLine& line_;
    PumpController pump_;
    steady_clock::time_point start_ = steady_clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = parseSimulatorOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "pump-simulator: " << *error << "\n\n" << simulatorUsage();
        return 2;
    }
    const auto& options = std::get<SimulatorOptions>(parsed);
    if (options.help) {
        std::cout << simulatorUsage();
        return 0;
    }

    // No SA_RESTART: a stop signal interrupts the wait on the line.
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With SIGPIPE ignored, a write to a closed line fails and is logged as dropped, instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    const SerialLine line = options.device.empty() ? SerialLine::openPseudoTerminal() : SerialLine::openDevice(options.device);
    // The line is used only when it is open and reports no error.
    if (!line.isOpen() || !line.error().empty()) {
        std::cerr << "pump-simulator: " << line.error() << '\n';
        return 1;
    }
    // std::endl flushes, so a parent reading the first line of output gets the path at once.
    std::cout << line.hostPath() << std::endl;
    if (options.verbose)
        std::cerr << "pump-simulator: serving " << line.hostPath() << " at speed " << options.speed << '\n';
    return Server(options, line).run();
}
