#include "console_program.h"

#include <QApplication>
#include <QSocketNotifier>

#include <iostream>

#include "app_icon.h"
#include "app_message.h"
#include "command_line.h"
#include "console_program_files.h"
#include "console_run_history.h"
#include "control_server.h"
#include "control_socket_place.h"
#include "instance_guard.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "pump_console_dialog.h"
#include "qt_program_file_store.h"
#include "qt_session_loop.h"
#include "serial_link.h"
#include "session.h"
#include "settings_file.h"
#include "stop_signals.h"

namespace {

constexpr const char* ELSEWHERE_TEXT
    = "The pump console already runs on this machine, for another user or on another screen.";

// Qt's switch that makes its X11 windows send their pixels in the requests
// instead of through shared memory.
constexpr const char* NO_SHARED_MEMORY_IMAGES = "QT_XCB_NO_MITSHM";

// Whether an operator sees this copy's windows: not on the offscreen or minimal
// platforms, where a box would wait for an answer no one can give.
bool operatorSeesWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The running copy brings its console forward where it can; where it cannot,
// a box here says why this start ends.
int handOver(InstanceGuard& guard)
{
    if (guard.handOver(InstanceGuard::screenOfThisCopy()))
        return 0;
    if (operatorSeesWindows())
        showAppMessage(nullptr, ELSEWHERE_TEXT);
    return 1;
}

// SIGTERM, SIGHUP or SIGINT (a shutdown, a logout, Ctrl+C in the terminal),
// whatever window is open: a job under way is stopped as STOP does and its end
// written to the run history; then the program ends, at once and without the
// save question.
[[noreturn]] void endOnSignal(int signal, Session& session, ConsoleRunHistory& history)
{
    session.stop();
    session.shutdown();
    history.flush();
    std::cout.flush();
    StopSignals::dieOf(signal);
}

} // namespace

int runPumpConsole(int argc, char** argv, const QString& instanceId, const QString& instanceFolder)
{
    // Before the single-instance guard and any window: a second copy must answer too.
    if (const auto exitCode = answerCommandLine(argc, argv, std::cout))
        return *exitCode;

    // The console repaints a few small fields every second. Drawn through
    // shared memory, each repaint of a place drawn before first waits for a
    // round trip to the X server, which wakes two threads; pixels sent in the
    // request need none. Set while the program has one thread, and kept (the
    // run history window it starts draws the same either way); a choice of
    // the user's stands.
    if (!qEnvironmentVariableIsSet(NO_SHARED_MEMORY_IMAGES))
        qputenv(NO_SHARED_MEMORY_IMAGES, "1");
    QApplication app(argc, argv);
    // Every window of the program carries its icon, the port dialog and the boxes too,
    // and the desktop matches the windows to the menu entry.
    QApplication::setWindowIcon(appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pump-console"));

    InstanceGuard guard(instanceId, instanceFolder);
    if (!guard.claim())
        return handOver(guard);

    SerialLink link;
    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session(loop, link, store);
    PortSelectionDialog portDialog(SettingsFile::path());
    PumpConsoleDialog console(session);
    console.setPortStartUp([&](QWidget& window) { openPumpPort(window, portDialog, link); });
    const auto programFiles = attachProgramFiles(console);
    ConsoleRunHistory runHistory(session, console, link);
    // Lab software drives the session through the control socket; the console
    // works without it where it cannot listen.
    ControlServer control(session, [&portDialog] { return portDialog.portName; });
    if (const auto refused = control.listen(ControlSocketPlace::socketPath()))
        std::cerr << "pump-console: no control socket: " << *refused << "\n";
    QObject::connect(&guard, &InstanceGuard::showRequested, &console, [&console] { showRunningConsole(console); });
    StopSignals stopSignals;
    QSocketNotifier signalled(stopSignals.fd(), QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
        if (const int signal = stopSignals.take())
            endOnSignal(signal, session, runHistory);
    });

    console.exec();
    // A job still running is stopped and its end recorded before the history goes.
    session.shutdown();
    return 0;
}
