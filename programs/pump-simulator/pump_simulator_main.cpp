// pump-simulator: serves the pump controller model on a pseudo-terminal or a
// serial device, in real time scaled by --speed; with --pace each byte takes
// its real time on the line.

#include "byte_log.h"
#include "line_pacer.h"
#include "pump_controller.h"
#include "serial_line.h"
#include "simulator_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <deque>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono;
using Duration = PumpController::Duration;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

class Server {
public:
    Server(const SimulatorOptions& options, const SerialLine& line, const ByteLog& byteLog)
        : options_(options), line_(line), byteLog_(byteLog), pump_(options.pump),
          toPump_(byteTime(options)), toHost_(byteTime(options))
    {
    }

    int run()
    {
        while (!stopRequested) {
            const auto now = steady_clock::now();
            deliverArrived(now);
            pump_.advanceTo(std::max(pump_.now(), pumpTimeAt(now)));
            queueOutput();
            if (!pump_.lineUp()) {
                std::cerr << "pump-simulator: the line hangs up\n";
                logTravel();
                return 0;
            }
            pollfd p{line_.fd(), POLLIN, 0};
            const timespec wait = untilNextEvent();
            const int ready = ppoll(&p, 1, &wait, nullptr);
            if (ready < 0 && errno != EINTR) {
                std::perror("pump-simulator: poll");
                return 1;
            }
            if (ready > 0 && (p.revents & POLLIN))
                receiveAll();
            else if (ready > 0)
                usleep(10'000);  // the line is down for now (POLLHUP/POLLERR): look again soon
        }
        pump_.advanceTo(std::max(pump_.now(), pumpTimeAt(steady_clock::now())));
        logTravel();
        return 0;
    }

private:
    struct OnTheLine {
        steady_clock::time_point arrives;
        std::uint8_t byte;
    };

    static LinePacer::Duration byteTime(const SimulatorOptions& options)
    {
        return options.pace ? LinePacer::byteTimeAt19200 : LinePacer::Duration::zero();
    }

    Duration pumpTimeAt(steady_clock::time_point wall) const
    {
        return duration_cast<Duration>(duration<double>(wall - start_) * options_.speed);
    }

    steady_clock::time_point wallTimeOf(Duration pumpTime) const
    {
        return start_ + duration_cast<steady_clock::duration>(duration<double>(pumpTime) / options_.speed);
    }

    // Wakes at least twice a second, so a stop signal that comes just before
    // the wait is seen soon.
    timespec untilNextEvent() const
    {
        const auto now = steady_clock::now();
        auto next = now + 500ms;
        if (const auto event = pump_.nextEventTime())
            next = std::min(next, wallTimeOf(*event));
        if (!toPumpQueue_.empty())
            next = std::min(next, toPumpQueue_.front().arrives);
        if (!toHostQueue_.empty())
            next = std::min(next, toHostQueue_.front().arrives);
        const auto wait = std::max(nanoseconds::zero(), duration_cast<nanoseconds>(next - now));
        return timespec{static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
    }

    void receiveAll()
    {
        unsigned char buffer[256];
        const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                usleep(10'000);
            return;
        }
        const auto now = steady_clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            log("in", "host -> pump", buffer[i]);
            toPumpQueue_.push_back({toPump_.arrival(now), buffer[i]});
        }
        deliverArrived(steady_clock::now());
    }

    // Host bytes whose last bit has reached the pump, each at its own moment.
    void deliverArrived(steady_clock::time_point now)
    {
        while (!toPumpQueue_.empty() && toPumpQueue_.front().arrives <= now) {
            const OnTheLine in = toPumpQueue_.front();
            toPumpQueue_.pop_front();
            pump_.advanceTo(std::max(pump_.now(), pumpTimeAt(in.arrives)));
            pump_.receive(in.byte);
            queueOutput();
        }
    }

    void queueOutput()
    {
        logEndedRuns();
        for (const auto& out : pump_.takeOutput())
            toHostQueue_.push_back({toHost_.arrival(wallTimeOf(out.at)), out.byte});
        writeArrived(steady_clock::now());
    }

    void writeArrived(steady_clock::time_point now)
    {
        while (!toHostQueue_.empty() && toHostQueue_.front().arrives <= now) {
            const std::uint8_t byte = toHostQueue_.front().byte;
            toHostQueue_.pop_front();
            // Taken before the write: the host may read the byte before this
            // thread runs again.
            const long long handedNs = ByteLog::nowNs();
            const bool written = ::write(line_.fd(), &byte, 1) == 1;
            log(written ? "out" : "dropped", written ? "pump -> host" : "pump -> host (line full, dropped)", byte,
                handedNs);
        }
    }

    void log(const char* tag, const char* direction, std::uint8_t byte, long long atNs = ByteLog::nowNs()) const
    {
        byteLog_.write(tag, byte, atNs);
        if (!options_.verbose)
            return;
        const double wall = duration<double>(steady_clock::now() - start_).count();
        const double pump = duration<double>(pump_.now()).count();
        std::fprintf(stderr, "%10.3f s  pump %11.3f s  %s %3u (0x%02X)\n", wall, pump, direction, unsigned(byte), unsigned(byte));
    }

    // Each run's forward steps as it ends, before its run-end byte goes to
    // the host, so that a host's record of each run can be checked against it.
    void logEndedRuns()
    {
        for (const auto& run : pump_.takeEndedRuns()) {
            ++runsEnded_;
            if (options_.verbose)
                std::fprintf(stderr, "pump-simulator: run %d ended: forward steps A %lld, B %lld\n", runsEnded_,
                             static_cast<long long>(run.forwardSteps[0]), static_cast<long long>(run.forwardSteps[1]));
        }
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
    const ByteLog& byteLog_;
    PumpController pump_;
    LinePacer toPump_;
    LinePacer toHost_;
    std::deque<OnTheLine> toPumpQueue_;
    std::deque<OnTheLine> toHostQueue_;
    int runsEnded_ = 0;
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
    if (options.version) {
        std::cout << "pump-simulator " PUMP_VERSION "\n";
        return 0;
    }

    // No SA_RESTART: a stop signal interrupts the wait on the line.
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const SerialLine line = options.device.empty() ? SerialLine::openPseudoTerminal() : SerialLine::openDevice(options.device);
    if (!line.isOpen() || !line.error().empty()) {
        std::cerr << "pump-simulator: " << line.error() << '\n';
        return 1;
    }
    ByteLog byteLog;
    if (!options.byteLog.empty() && !byteLog.open(options.byteLog)) {
        std::perror(("pump-simulator: " + options.byteLog).c_str());
        return 1;
    }
    // A paced byte is due every 0.52 ms: wake when it is due, not up to 50 us later.
    if (options.pace)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::cout << line.hostPath() << std::endl;
    if (options.verbose)
        std::cerr << "pump-simulator: serving " << line.hostPath() << " at speed " << options.speed << '\n';
    return Server(options, line, byteLog).run();
}
