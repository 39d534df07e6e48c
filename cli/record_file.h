#pragma once

#include <string>

// The JSON Lines file that runs are recorded in. Each record goes in with one
// write at the end of the file, so runs that share a file never mix their lines.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens the file for appending, creating it when missing; the reason when it cannot.
    std::string open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Appends the line and a line end; the reason when not all of it could be written.
    std::string append(const std::string& line);

private:
    int fd_ = -1;
};
