/*
 * Tests how the settings file's port name is read, written and located, and how a port name
 * becomes a device path. The fixture writes given text to Settings.txt in a fresh temporary
 * folder. Two tables of cases drive the parameterised tests, and PrintTo with CaseName turns each
 * case into a readable test name.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "case_name.h"
#include "serial_pump_port.h"
#include "settings_file.h"

namespace {

// Reads the whole file in binary mode, so line ends come back exactly as written, such as the "\n"
// after "COM12".
std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Binary mode writes "\r\n" and tabs byte for byte, and each call replaces the file at the
    // same path.
    std::string fileWith(const std::string& text)
    {
        const std::string path = dir.filePath("Settings.txt").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
};

struct TokenCase {
    const char* name;
    std::string text;
    std::string portName;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

// The expected name is the first token after any blanks, tabs or line ends, kept in its own case;
// a blank or empty file gives "COM1".
const TokenCase TOKEN_CASES[] = {
    {"blanks, lower case, line end", "  com3\n", "com3"},
    {"two names on a line", "COM3 COM5", "COM3"},
    {"long name read whole", "/dev/serial/by-id/usb-pump-01\r\n", "/dev/serial/by-id/usb-pump-01"},
    {"tabs and line ends before", "\t\r\n\nCOM12", "COM12"},
    {"blank file", " \n\t", "COM1"},
    {"empty file", "", "COM1"},
};

class SettingsFileToken : public SettingsFileTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(SettingsFileToken, ReadsTheFirstToken)
{
    EXPECT_EQ(SettingsFile::readPortName(fileWith(GetParam().text)), GetParam().portName);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, SettingsFileToken, testing::ValuesIn(TOKEN_CASES), CaseName());

TEST_F(SettingsFileTest, MissingFileGivesTheDefault)
{
    // The "none" folder is never made, so the file cannot exist.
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

struct DeviceCase {
    const char* name; // the port name
    const char* device;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

// The table expects COM1 to COM256, in any case, to become /dev/ttyS with the number less one, so
// COM3 gives ttyS2. Other names without a slash get /dev/ in front, and names with a slash stay as
// they are.
const DeviceCase DEVICE_CASES[] = {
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

class DevicePath : public testing::TestWithParam<DeviceCase> {};

TEST_P(DevicePath, ForPortName)
{
    EXPECT_EQ(devicePathForPortName(GetParam().name), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(PortNames, DevicePath, testing::ValuesIn(DEVICE_CASES), CaseName());

} // namespace
