#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "serial_port_list.h"

class QComboBox;

// The small modal dialog that shows the remembered serial port name before the
// port is opened. The operator picks one of the listed ports or types any name;
// OK stores the name in the settings file, Esc and the close box leave it alone.
class PortSelectionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int OK_ID = 1;
    static constexpr int PORT_LIST_ID = 1039;
    static constexpr const char* CAPTION = "COMPORT";

    // The dialog writes its choice to the settings file at settingsPath. Its
    // list holds COM1 to COM6, then the machine's serial ports.
    explicit PortSelectionDialog(std::string settingsPath, QWidget* parent = nullptr,
                                 const std::vector<std::string>& portList = portListEntries(machineSerialPorts()));

    // The name shown when the dialog opens and, after OK, the name chosen.
    std::string portName;

    const std::string& settingsPath() const;

    // Reads the port list's text into portName, stores it, then closes with OK.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPortName();

    std::string settingsPath_;
    QComboBox* portList_;
};
