/*
 * Keeps the operator's port name as a single word in a text file under the user's configuration
 * location, and turns a port name into the device path to open. The reader and writer take the
 * file path from their callers, so tests can point them elsewhere.
 */
#include "settings_file.h"

#include <QStandardPaths>
#include <QString>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace SettingsFile {

std::string path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QStringLiteral("/Dode Dezezivo Zoru/Settings.txt")).toStdString();
}

// Only the first whitespace-separated token counts. A missing, unreadable or blank file gives
// DEFAULT_PORT_NAME.
std::string readPortName(const std::string& filePath)
{
    std::ifstream file(filePath);
    std::string token;
    if (file && file >> token)
        return token;
    return DEFAULT_PORT_NAME;
}

void writePortName(const std::string& filePath, const std::string& portName)
{
    std::error_code ignored;
    // A folder that cannot be made is ignored here; the open below then fails and nothing is
    // written.
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ignored);
    std::ofstream file(filePath, std::ios::out | std::ios::trunc);
    file << portName << '\n';
}

} // namespace SettingsFile

namespace {

// The n of "COMn" (any case) when n is 1..256 written without leading zeros; 0 otherwise.
int comPortNumber(const std::string& name)
{
    // Lengths 4 to 6 cover COM1 through COM256.
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    // A leading zero, as in "COM01", gives 0, so each number has one spelling.
    if (name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    // Example: "com12" passes the case-blind prefix check and gives 12; "COM257" gives 0.
    return number <= 256 ? number : 0;
}

} // namespace

std::string devicePathForPortName(const std::string& portName)
{
    // A name with a slash is already a path, so it is kept as it stands.
    if (portName.find('/') != std::string::npos)
        return portName;
    // Example: COM1 gives /dev/ttyS0. A name that gives 0, such as "COM257", falls through to
    // /dev/COM257.
    if (const int number = comPortNumber(portName))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + portName;
}
