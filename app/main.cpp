#include <QApplication>

#include <iostream>

#include "app_icon.h"
#include "command_line.h"
#include "console_program_files.h"
#include "console_run_history.h"
#include "instance_guard.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "pump_console_dialog.h"
#include "serial_link.h"
#include "settings_file.h"

int main(int argc, char** argv)
{
    // Before the single-instance guard and any window: a second copy must answer too.
    if (const auto exitCode = answerCommandLine(argc, argv, std::cout))
        return *exitCode;

    QApplication app(argc, argv);
    // Every window of the program carries its icon, the port dialog and the boxes too,
    // and the desktop matches the windows to the menu entry.
    QApplication::setWindowIcon(appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pump-console"));

    InstanceGuard guard;
    if (!guard.claim()) {
        guard.handOver();
        return 0;
    }

    SerialLink link;
    PortSelectionDialog portDialog(SettingsFile::path());
    PumpConsoleDialog console(link);
    console.setPortStartUp([&](QWidget& window) { openPumpPort(window, portDialog, link); });
    const auto programFiles = attachProgramFiles(console);
    const auto runHistory = attachRunHistory(console, *programFiles, link);
    QObject::connect(&guard, &InstanceGuard::showRequested, &console, [&console] { showRunningConsole(console); });

    console.exec();
    return 0;
}
