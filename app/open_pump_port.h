#pragma once

#include <functional>
#include <string>

#include "port_open_result.h"
#include "serial_link.h"

class PortSelectionDialog;
class QWidget;

// The serial port start-up, run once while the console initialises: the name
// remembered in the settings file is shown in the port dialog, the operator's
// choice (or, on Esc, the remembered name) is opened. A port that cannot be
// opened is reported, with its reason, in a message box owned by the console
// and on standard error; then the dialog opens again with the name that failed,
// until a port opens or the operator cancels the dialog.
void openPumpPort(QWidget& console, PortSelectionDialog& dialog,
                  const std::function<PortOpenResult(const std::string& portName)>& openPort);

inline void openPumpPort(QWidget& console, PortSelectionDialog& dialog, SerialLink& link)
{
    openPumpPort(console, dialog, [&link](const std::string& portName) { return link.open(portName); });
}
