#pragma once

#include <string>

// The one-line file that remembers the serial port name between starts.
namespace SettingsFile {

inline constexpr const char* DEFAULT_PORT_NAME = "COM1";

// <config folder>/Dode Dezezivo Zoru/Settings.txt
std::string path();

// The first whitespace-delimited token of the file, whole; DEFAULT_PORT_NAME when
// the file is missing, unreadable or holds no token.
std::string readPortName(const std::string& filePath);

// Replaces the file with the name and a line end, creating its folder first.
// Failures are not reported: the next start falls back to what the file holds.
void writePortName(const std::string& filePath, const std::string& portName);

} // namespace SettingsFile
