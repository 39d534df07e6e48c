// Any bytes as the settings file: the port name read is the first token of
// the file, whole, or the default where the file holds none.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/pump-settings-fuzz-" + std::to_string(getpid()) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::string name = SettingsFile::readPortName(path);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t from = 0;
    while (from < bytes.size() && blank(bytes[from]))
        ++from;
    std::size_t to = from;
    while (to < bytes.size() && !blank(bytes[to]))
        ++to;
    const std::string expected = from == to ? SettingsFile::DEFAULT_PORT_NAME : bytes.substr(from, to - from);
    if (name != expected)
        std::abort();
    return 0;
}
