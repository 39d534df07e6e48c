/*
 * Keeps the chosen serial port name as one token in a text file under the user's writable config
 * location. On start it is read back, with a fallback to the default name.
 */
#include "settings_file.h"

#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <fstream>

namespace SettingsFile {

std::string path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QStringLiteral("/Dode Dezezivo Zoru/Settings.txt")).toStdString();
}

std::string readPortName(const std::string& filePath)
{
    std::ifstream file(filePath);
    std::string token;
    // A name holding whitespace reads back only up to its first space.
    if (file && file >> token)
        return token;
    return DEFAULT_PORT_NAME;
}

void writePortName(const std::string& filePath, const std::string& portName)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ignored);
    std::ofstream file(filePath, std::ios::out | std::ios::trunc);
    file << portName << '\n';
}

} // namespace SettingsFile
