/*
 * Builds the port dialog's list. stableNames() resolves each link in the by-id folder to its
 * device. portListEntries() resolves each device path the same way and shows the matching link
 * name. It shows the path itself when nothing matches or resolving fails.
 */
#include "serial_port_list.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The stable name of each device, keyed by the device's own path; of two
// names for one device the first in name order.
std::map<fs::path, std::string> stableNames(const std::string& byIdFolder)
{
    std::error_code error;
    std::vector<fs::path> links;
    // A missing or unreadable folder sets the error and yields no entries, so every port keeps its
    // device path.
    for (const auto& entry : fs::directory_iterator(byIdFolder, error))
        links.push_back(entry.path());
    // map::emplace keeps the first entry for a key, so after sorting, the alphabetically first
    // link wins when two links name one device.
    std::sort(links.begin(), links.end());
    std::map<fs::path, std::string> names;
    for (const auto& link : links) {
        const fs::path device = fs::canonical(link, error);
        if (!error)
            names.emplace(device, link.string());
    }
    return names;
}

} // namespace

std::vector<std::string> machineSerialPorts()
{
    std::vector<std::string> paths;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        paths.push_back(port.systemLocation().toStdString());
    return paths;
}

std::vector<std::string> portListEntries(const std::vector<std::string>& devicePaths, const std::string& byIdFolder)
{
    std::vector<std::string> entries = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"};
    const auto names = stableNames(byIdFolder);
    for (const auto& path : devicePaths) {
        std::error_code error;
        const auto stable = names.find(fs::canonical(path, error));
        entries.push_back(!error && stable != names.end() ? stable->second : path);
    }
    return entries;
}
