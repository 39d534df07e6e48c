#pragma once

#include <cstdint>
#include <string>

// A file that gets one line per byte on the line: the CLOCK_MONOTONIC time in
// seconds, "in" (host to pump, taken when the host's byte was read) or "out"
// (pump to host, taken just before it was handed to the host, so that the host
// never reads it before its logged time), and the byte in decimal:
//   12345.678901234 in 5
// Other programs (the benchmark) put these times beside their own.
class ByteLog {
public:
    ByteLog() = default;
    ByteLog(const ByteLog&) = delete;
    ByteLog& operator=(const ByteLog&) = delete;
    ~ByteLog();

    // Opens the file for appending (a FIFO as well); false with errno set when it cannot.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // The line for a byte at a monotonic time in nanoseconds, by default now.
    void write(const char* direction, std::uint8_t byte, long long monotonicNs = nowNs()) const;
    static long long nowNs();

    // The line for a byte at a monotonic time in nanoseconds.
    static std::string line(long long monotonicNs, const char* direction, std::uint8_t byte);

private:
    int fd_ = -1;
};
