/*
 * Shows the port dialog with the name remembered in the settings file, opens the name the dialog
 * holds when it closes, and on failure reports why on standard error and in a critical box over
 * the console.
 */
#include "open_pump_port.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <iostream>

#include "port_selection_dialog.h"
#include "settings_file.h"

namespace {
constexpr const char* OPEN_FAILED_TEXT = "COM port open failed!";
}

void openPumpPort(QWidget& console, PortSelectionDialog& dialog,
                  const std::function<PortOpenResult(const std::string& portName)>& openPort)
{
    dialog.portName = SettingsFile::readPortName(dialog.settingsPath());
    // The dialog's result is not checked: the name it holds afterwards, chosen or the remembered
    // one, is opened.
    dialog.exec();
    const PortOpenResult result = openPort(dialog.portName);
    if (result.opened)
        return;
    const std::string program = QCoreApplication::applicationName().toStdString();
    std::cerr << program << ": " << OPEN_FAILED_TEXT << '\n';
    QStringList explanation;
    for (const auto& line : result.explanation()) {
        std::cerr << program << ": " << line << '\n';
        explanation << QString::fromStdString(line);
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Serial port"), QString::fromLatin1(OPEN_FAILED_TEXT),
                    QMessageBox::Ok, &console);
    box.setInformativeText(explanation.join(QStringLiteral("\n\n")));
    box.exec();
}
