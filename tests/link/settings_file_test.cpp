#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "serial_pump_port.h"
#include "settings_file.h"

namespace {

std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::string fileWith(const std::string& text)
    {
        const std::string path = dir.filePath("Settings.txt").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SettingsFileTest, ReadsTheFirstToken)
{
    const struct {
        const char* name;
        std::string text;
        std::string portName;
    } cases[] = {
        {"blanks, lower case, line end", "  com3\n", "com3"},
        {"two names on a line", "COM3 COM5", "COM3"},
        {"long name read whole", "/dev/serial/by-id/usb-pump-01\r\n", "/dev/serial/by-id/usb-pump-01"},
        {"tabs and line ends before", "\t\r\n\nCOM12", "COM12"},
        {"blank file", " \n\t", "COM1"},
        {"empty file", "", "COM1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsFile::readPortName(fileWith(c.text)), c.portName);
    }
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ(SettingsFile::readPortName(dir.filePath("none/Settings.txt").toStdString()), "COM1");
}

TEST_F(SettingsFileTest, WriteCreatesTheFolderAndReplacesTheFile)
{
    const std::string path = dir.filePath("Dode Dezezivo Zoru/Settings.txt").toStdString();
    SettingsFile::writePortName(path, "COM12");
    EXPECT_EQ(contents(path), "COM12\n");
    SettingsFile::writePortName(path, "COM3");
    EXPECT_EQ(contents(path), "COM3\n");
    EXPECT_EQ(SettingsFile::readPortName(path), "COM3");
}

TEST_F(SettingsFileTest, PathIsInTheConfigFolder)
{
    EXPECT_TRUE(SettingsFile::path().ends_with("/Dode Dezezivo Zoru/Settings.txt"));
    EXPECT_EQ(SettingsFile::path().front(), '/');
}

TEST(DevicePathTest, PortNames)
{
    const struct {
        const char* portName;
        const char* device;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com3", "/dev/ttyS2"},
        {"Com256", "/dev/ttyS255"},
        {"COM257", "/dev/COM257"},
        {"COM0", "/dev/COM0"},
        {"COM01", "/dev/COM01"},
        {"COM", "/dev/COM"},
        {"COM1x", "/dev/COM1x"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/4", "/dev/pts/4"},
        {"pts/4", "pts/4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devicePathForPortName(c.portName), c.device) << c.portName;
}

} // namespace
