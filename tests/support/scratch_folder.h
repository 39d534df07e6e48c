#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

// A file's bytes; empty when it cannot be read.
inline std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder of the test's own under /tmp (mode 0700), removed with all it holds
// when the test ends. Given to a program as XDG_DATA_HOME, it holds the run
// history that program writes.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char name[] = "/tmp/pump-test-XXXXXX";
        if (mkdtemp(name))
            folder = name;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // A folder in it that only this account can enter, as XDG_RUNTIME_DIR is.
    std::string privateFolder(const std::string& name) const
    {
        const std::string path = file(name);
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // A program file of channel A only: 10 ml/min through a syringe of this
    // diameter for the given seconds.
    std::string program(const std::string& seconds, const std::string& diameter = "14.5") const
    {
        return programOf("10ml\n" + diameter + "\n10\nml/min\nDuration\n" + seconds
                         + "\nSecond\n1\n10ul\n\n0.001\nul/hr\nDuration\n\nMinute\n0\n");
    }
    // A program file with these bytes.
    std::string programOf(const std::string& bytes) const
    {
        const std::string path = file("program.txt");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    std::string historyFolder() const { return file("Dode Dezezivo Zoru"); }
    std::string historyPath() const { return historyFolder() + "/history.jsonl"; }

    std::string folder;
};
