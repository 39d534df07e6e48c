#include <QApplication>

#include "console_program_files.h"
#include "instance_guard.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "pump_console_dialog.h"
#include "serial_link.h"
#include "settings_file.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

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
    QObject::connect(&guard, &InstanceGuard::showRequested, &console, [&console] { showRunningConsole(console); });

    console.exec();
    return 0;
}
