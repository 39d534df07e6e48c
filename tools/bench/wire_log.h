#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The simulator's byte log, read as it grows through a FIFO: every byte on the
// line with the CLOCK_MONOTONIC time the simulator took for it ("in": the host
// wrote it; "out": it reached the host).
class WireLog {
public:
    struct Byte {
        double at;
        bool toPump;
        std::uint8_t value;
    };

    // Makes a FIFO at the path and holds it open for reading and writing, so
    // the simulator never blocks opening it and its end is never an end of file.
    explicit WireLog(std::string path);
    ~WireLog();
    WireLog(const WireLog&) = delete;
    WireLog& operator=(const WireLog&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void readAvailable();

    const std::vector<Byte>& bytes() const { return bytes_; }
    // The first byte in that direction with that value at or after the time.
    const Byte* find(bool toPump, std::uint8_t value, double from) const;
    // The simulator's own share of the exchanges between the two times: each
    // command from its arrival to the reply it handed to the host, summed.
    double simulatorShare(double from, double to) const;

private:
    std::string path_;
    int fd_ = -1;
    std::string pending_;
    std::vector<Byte> bytes_;
};
