#pragma once

#include <functional>
#include <string>

#include "port_open_result.h"
#include "serial_link.h"

class PortSelectionDialog;
class QWidget;

// Starts opening the named port and returns at once; the opener calls `opened`
// with the outcome when it is known, on any thread.
using PortOpener = std::function<void(const std::string& portName, SerialLink::Opened opened)>;

// The serial port start-up, run once while the console initialises: the name
// remembered in the settings file is shown in the port dialog, the operator's
// choice (or, on Esc, the remembered name) is opened. A port that cannot be
// opened is reported, with its reason, in a message box owned by the console
// and on standard error; then the dialog opens again with the name that failed,
// until a port opens or the operator cancels the dialog. While a port opens
// (a device may take seconds) the calling thread goes on serving its events.
void openPumpPort(QWidget& console, PortSelectionDialog& dialog, const PortOpener& openPort);

inline void openPumpPort(QWidget& console, PortSelectionDialog& dialog, SerialLink& link)
{
    openPumpPort(console, dialog,
                 [&link](const std::string& portName, SerialLink::Opened opened) { link.open(portName, std::move(opened)); });
}
