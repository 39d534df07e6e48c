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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console_job_bridge.h"
#include "console_layout.h"
#include "countdown_clock.h"
#include "help_or_version.h"
#include "job_queue.h"
#include "monotonic.h"
#include "pump_console_dialog.h"

namespace {

// The countdown needs no pump.
class NoLink : public JobQueue {
public:
    void post(std::function<void(PumpPort&)>) override {}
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

    NoLink link;
    PumpConsoleDialog console(link);
    const auto total = static_cast<std::uint32_t>(seconds + 3600);
    setClock(console.state().clock(Channel::A), console.state().record(Channel::A), total);
    console.writeControls();
    console.jobBridge().startTimer(Channel::A);
    const double started = monotonicNow();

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
    return app.exec();
}
