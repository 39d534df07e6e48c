/*
 * Loads the remembered name into the dialog and runs it. Then it tries to open whatever name the
 * dialog holds and shows a critical message box if that fails.
 */
#include "open_pump_port.h"

#include <QMessageBox>

#include "port_selection_dialog.h"
#include "settings_file.h"

void openPumpPort(QWidget& console, PortSelectionDialog& dialog,
                  const std::function<bool(const std::string& portName)>& openPort)
{
    dialog.portName = SettingsFile::readPortName(dialog.settingsPath());
    dialog.exec();
    if (openPort(dialog.portName))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Serial port"), QStringLiteral("COM port open failed!"),
                    QMessageBox::Ok, &console);
    box.exec();
}
