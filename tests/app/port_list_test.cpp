// The port dialog's list: COM1 to COM6, then the machine's serial ports, USB
// adapters by their stable by-id name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "port_selection_dialog.h"
#include "serial_port_list.h"

namespace {

using Names = std::vector<std::string>;

// The names every list begins with, whatever ports the machine has.
const Names FIXED = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"};

Names fixedThen(const Names& more)
{
    Names all = FIXED;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// A fake /dev: device files, and a by-id folder of links to some of them.
class FakeDevices : public testing::Test {
protected:
    // The by-id folder starts empty, so each test adds only the links it needs. The device files
    // are empty regular files.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("by-id")));
        for (const char* device : {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyACM0"})
            QFile(QString::fromStdString(path(device))).open(QIODevice::WriteOnly);
    }
    std::string path(const std::string& name) const { return QDir(root.path()).filePath(QString::fromStdString(name)).toStdString(); }
    std::string byId(const std::string& name) const { return path("by-id/" + name); }
    // Links are relative (../target), so they resolve from inside the by-id folder to the fake
    // devices.
    void link(const std::string& name, const std::string& target)
    {
        ASSERT_TRUE(QFile::link(QStringLiteral("../") + QString::fromStdString(target), QString::fromStdString(byId(name))));
    }

    QTemporaryDir root;
};

// ttyS0 and ttyUSB0 have no link and keep their device path. ttyUSB1 and ttyACM0 are replaced by
// their by-id names, in the order the devices are given.
TEST_F(FakeDevices, UsbAdaptersAreListedByTheirStableName)
{
    link("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "ttyUSB1");
    link("usb-Arduino_Uno_7563331-if00", "ttyACM0");
    EXPECT_EQ(portListEntries({path("ttyS0"), path("ttyUSB0"), path("ttyUSB1"), path("ttyACM0")}, path("by-id")),
              fixedThen({path("ttyS0"), path("ttyUSB0"), byId("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0"),
                         byId("usb-Arduino_Uno_7563331-if00")}));
}

// usb-a-if00 is chosen even though it was linked second, so the choice goes by name order and not
// by when the link was made.
TEST_F(FakeDevices, OfTwoStableNamesTheFirstInNameOrderIsShown)
{
    link("usb-b-if00", "ttyUSB0");
    link("usb-a-if00", "ttyUSB0");
    EXPECT_EQ(portListEntries({path("ttyUSB0")}, path("by-id")), fixedThen({byId("usb-a-if00")}));
}

TEST_F(FakeDevices, WithoutAByIdFolderDevicePathsAreShown)
{
    EXPECT_EQ(portListEntries({path("ttyUSB0")}, path("no-such-folder")), fixedThen({path("ttyUSB0")}));
    EXPECT_EQ(portListEntries({}, path("by-id")), FIXED);
}

struct ShownCase {
    const char* name;
    std::string remembered;
    int selected;
    std::string shown;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

class RememberedPort : public testing::TestWithParam<ShownCase> {};

TEST_P(RememberedPort, SelectsItsEntry)
{
    const ShownCase& c = GetParam();
    QTemporaryDir home;
    PortSelectionDialog dialog(QDir(home.path()).filePath(QStringLiteral("Settings.txt")).toStdString(), nullptr,
                               fixedThen({"/dev/ttyUSB10", "/dev/serial/by-id/usb-FTDI-if00-port0"}));
    // The name is set before show, so what the list shows comes from it.
    dialog.portName = c.remembered;
    dialog.show();
    auto* list = dialog.findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 8);
    EXPECT_EQ(list->currentIndex(), c.selected);
    EXPECT_EQ(list->currentText().toStdString(), c.shown);
}

// "com2" selects COM2 at index 1 regardless of case. "/dev/ttyUSB1" begins "/dev/ttyUSB10" but
// still selects nothing (index -1), because a device path must match an entry whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, RememberedPort,
    testing::Values(ShownCase{"ComNameByItsBeginning", "com2", 1, "COM2"},
                    ShownCase{"StableNameWhole", "/dev/serial/by-id/usb-FTDI-if00-port0", 7,
                              "/dev/serial/by-id/usb-FTDI-if00-port0"},
                    ShownCase{"DevicePathNeverByItsBeginning", "/dev/ttyUSB1", -1, "/dev/ttyUSB1"},
                    ShownCase{"DevicePathWhole", "/dev/ttyUSB10", 6, "/dev/ttyUSB10"}),
    [](const testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

} // namespace
