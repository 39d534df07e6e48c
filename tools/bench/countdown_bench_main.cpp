// pump-bench-countdown SECONDS STALL_EVERY STALL_SECONDS
// Runs the console's channel A countdown (the real console window, offscreen,
// its timer and its clock field) for SECONDS of CLOCK_MONOTONIC time, blocking
// the console's event loop for STALL_SECONDS every STALL_EVERY seconds, as a
// busy or stalled machine does. Prints how far the shown clock is behind the
// monotonic clock at the end, read half a second after a whole second.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console_layout.h"
#include "help_or_version.h"
#include "monotonic.h"
#include "pump_console_dialog.h"
#include "qt_program_file_store.h"
#include "qt_session_loop.h"
#include "serial_link.h"
#include "session.h"
#include "simulator_process.h"

namespace {

// Tells when a channel's countdown starts.
class CountdownStart : public SessionListener {
public:
    explicit CountdownStart(std::function<void()> started) : started_(std::move(started)) {}
    void sessionEvent(const SessionEvent& event) override
    {
        if (std::holds_alternative<MovingEvent>(event) && started_)
            std::exchange(started_, nullptr)();
    }

private:
    std::function<void()> started_;
};

long long shownSeconds(const QString& text)
{
    unsigned h = 0, m = 0, s = 0;
    if (std::sscanf(text.toLatin1().constData(), "%u : %u : %u", &h, &m, &s) != 3)
        return -1;
    return h * 3600LL + m * 60LL + s;
}

constexpr const char* USAGE
    = "Usage: pump-bench-countdown SECONDS STALL_EVERY STALL_SECONDS\n"
      "\n"
      "Counts the console's channel A down for SECONDS, its event loop blocked for\n"
      "STALL_SECONDS every STALL_EVERY seconds, and prints how far the shown clock\n"
      "is behind the monotonic clock. pump-bench runs it beside its repetitions.\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = answerHelpOrVersion(argc, argv, "pump-bench-countdown", USAGE))
        return *answered;
    if (argc != 4)
        return std::fprintf(stderr, "pump-bench-countdown: a wrong command line\n\n%s", USAGE), 2;
    QApplication app(argc, argv);
    const double seconds = std::atof(argv[1]), stallEvery = std::atof(argv[2]), stallSeconds = std::atof(argv[3]);

    SimulatorProcess simulator({});
    SerialLink link;
    if (simulator.devicePath().empty() || !link.open(simulator.devicePath()))
        return std::fprintf(stderr, "pump-bench-countdown: no pump-simulator to run on\n"), 1;
    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session(loop, link, store);
    PumpConsoleDialog console(session);
    const auto total = static_cast<long long>(seconds + 3600);
    for (const auto& [channel, field, text] : {std::tuple{Channel::A, DIAMETER_FIELD, std::string("1")},
                                               {Channel::A, FLOW_RATE_FIELD, std::string("100")},
                                               {Channel::A, TARGET_MODE_FIELD, std::string("Duration")},
                                               {Channel::A, TARGET_UNIT_FIELD, std::string("Second")},
                                               {Channel::A, TARGET_VALUE_FIELD, std::to_string(total)},
                                               {Channel::B, SELECTION_FIELD, std::string("0")}})
        session.set(channel, CHANNEL_FIELDS[field], text);
    double started = 0;
    CountdownStart countdown([&] { started = monotonicNow(); });
    session.subscribe(countdown);
    if (const CommandResult run = session.run(); !run.ok())
        return std::fprintf(stderr, "pump-bench-countdown: %s\n", run.refusal->c_str()), 1;
    while (started == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    session.unsubscribe(countdown);

    QTimer stalls;
    QObject::connect(&stalls, &QTimer::timeout, [&] { usleep(useconds_t(stallSeconds * 1e6)); });
    if (stallEvery > 0)
        stalls.start(int(stallEvery * 1000));
    // The last stall ends well before the reading, so the reading shows where
    // the clock settles, not a tick still on its way.
    QTimer::singleShot(int(std::max(0.0, seconds - stallSeconds - 2) * 1000), [&] { stalls.stop(); });

    // The end: the first half-second mark after SECONDS, so a tick due at the
    // whole second has had half a second to come.
    const double end = std::floor(seconds) + 0.5;
    QTimer::singleShot(int((end - (monotonicNow() - started)) * 1000), Qt::PreciseTimer, [&] {
        stalls.stop();
        const double elapsed = monotonicNow() - started;
        const long long expected = total - static_cast<long long>(std::floor(elapsed));
        const long long shown = shownSeconds(static_cast<QLabel*>(console.control(ConsoleLayout::TIME_REMAINING_A))->text());
        std::printf("elapsed %.3f shown %lld expected %lld behind %lld\n", elapsed, shown, expected, shown - expected);
        app.exit(shown < 0 ? 1 : 0);
    });
    const int status = app.exec();
    session.setMessagesWait(false);
    session.shutdown();
    return status;
}
