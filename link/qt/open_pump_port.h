#pragma once

#include <functional>
#include <string>

#include "serial_link.h"

class PortSelectionDialog;
class QWidget;

// The serial port start-up, run once while the console initialises: the name
// remembered in the settings file is shown in the port dialog, the operator's
// choice (or, on Esc, the remembered name) is opened, and a port that cannot be
// opened is reported once in a message box owned by the console.
void openPumpPort(QWidget& console, PortSelectionDialog& dialog,
                  const std::function<bool(const std::string& portName)>& openPort);

inline void openPumpPort(QWidget& console, PortSelectionDialog& dialog, SerialLink& link)
{
    openPumpPort(console, dialog, [&link](const std::string& portName) { return link.open(portName); });
}
