#include <QApplication>

#include "instance_guard.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "pump_console_dialog.h"
#include "serial_link.h"
#include "settings_file.h"

namespace {

// A later start asks for the console: it comes up where it is, minimised
// or not. While the port is still being set up there is no console to show.
void showConsole(QWidget& console)
{
    if (!console.isVisible())
        return;
    console.show();
    console.raise();
    console.activateWindow();
}

} // namespace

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
    QObject::connect(&guard, &InstanceGuard::showRequested, &console, [&console] { showConsole(console); });

    console.exec();
    return 0;
}
