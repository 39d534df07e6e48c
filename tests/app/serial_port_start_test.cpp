#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "modal_answer.h"
#include "pseudo_terminal.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "serial_link.h"

// The port start-up over the real serial link: the name confirmed in the port
// dialog is the device opened, and a device that cannot be opened is reported.
namespace {

std::vector<QString> startWith(const std::string& portName)
{
    QTemporaryDir home;
    PortSelectionDialog dialog(QDir(home.path()).filePath(QStringLiteral("Settings.txt")).toStdString());
    // The name, then OK; Cancel when the dialog comes back after a failure.
    bool confirmed = false;
    ModalAnswer<PortSelectionDialog> confirm([&](PortSelectionDialog& shown) {
        if (std::exchange(confirmed, true)) {
            shown.reject();
            return;
        }
        shown.findChild<QComboBox*>()->setEditText(QString::fromStdString(portName));
        shown.accept();
    }, ModalAnswer<PortSelectionDialog>::Repeat);
    std::vector<QString> boxes;
    ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
        boxes.push_back(box.windowTitle() + QStringLiteral(": ") + box.text());
        box.accept();
    }, ModalAnswer<QMessageBox>::Repeat);

    QWidget console;
    SerialLink link;
    openPumpPort(console, dialog, link);
    return boxes;
}

TEST(SerialPortStart, DeviceThatIsMissingIsReportedOnce)
{
    EXPECT_EQ(startWith("/dev/pump-test-no-such-port"),
              std::vector<QString>{QStringLiteral("Serial port: COM port open failed!")});
}

TEST(SerialPortStart, DeviceThatIsThereOpensSilently)
{
    PseudoTerminal device;
    ASSERT_FALSE(device.path().empty());
    EXPECT_EQ(startWith(device.path()), std::vector<QString>{});
}

} // namespace
