#pragma once

#include <string>
#include <vector>

// Where udev keeps a stable name for each USB serial adapter, one that does not
// change when the adapter is plugged into another socket or the order changes.
inline constexpr const char* SERIAL_BY_ID_FOLDER = "/dev/serial/by-id";

// The machine's serial ports as Qt finds them, by device path (/dev/ttyUSB0).
std::vector<std::string> machineSerialPorts();

// The port dialog's list: COM1 to COM6, then each of the machine's ports, a USB
// adapter by the name in byIdFolder that links to it where there is one.
std::vector<std::string> portListEntries(const std::vector<std::string>& devicePaths,
                                         const std::string& byIdFolder = SERIAL_BY_ID_FOLDER);
