#include "open_pump_port.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QStringList>

#include <iostream>
#include <mutex>
#include <optional>

#include "wake_up.h"
#include "port_selection_dialog.h"
#include "settings_file.h"

namespace {

constexpr const char* OPEN_FAILED_TEXT = "COM port open failed!";

// Says why the port did not open: in a box owned by the console and on
// standard error.
void reportOpenFailure(QWidget& console, const PortOpenResult& result)
{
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

// The outcome of an open that runs on another thread; until it comes, this
// thread serves its events (the control socket, a second start's request, the
// window system), so the program never stops answering while a device opens.
// The opener's thread only stores the outcome and writes to the wake-up's file
// descriptor: nothing of Qt runs there.
PortOpenResult awaitOpen(const PortOpener& openPort, const std::string& portName)
{
    WakeUp opened;
    std::mutex mutex;
    std::optional<PortOpenResult> outcome;
    openPort(portName, [&](const PortOpenResult& result) {
        // Under the lock, so that this thread cannot take the outcome and
        // return before the wake is written.
        const std::lock_guard lock(mutex);
        outcome = result;
        opened.wake();
    });
    for (;;) {
        {
            const std::lock_guard lock(mutex);
            if (outcome)
                return *outcome;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

void openPumpPort(QWidget& console, PortSelectionDialog& dialog, const PortOpener& openPort)
{
    dialog.portName = SettingsFile::readPortName(dialog.settingsPath());
    dialog.exec();
    for (;;) {
        const PortOpenResult result = awaitOpen(openPort, dialog.portName);
        if (result.opened)
            return;
        reportOpenFailure(console, result);
        // The name that failed is shown again, to be corrected; Cancel keeps it,
        // and each RUN or HOME tries it again.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
}
