#pragma once

#include <string>

// The pump's end of the serial line: a pseudo-terminal whose other end a host
// opens like a serial port, or a real serial device. Raw bytes, 19200 8N1.
class SerialLine {
public:
    // A new pseudo-terminal. Keeps its own descriptor of the host's end open,
    // so that the line stays up while the host closes and reopens the port.
    static SerialLine openPseudoTerminal();
    static SerialLine openDevice(const std::string& path);

    SerialLine(SerialLine&& other) noexcept;
    SerialLine& operator=(SerialLine&&) = delete;
    ~SerialLine();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The path a host opens to reach the pump.
    const std::string& hostPath() const { return hostPath_; }
    const std::string& error() const { return error_; }

private:
    SerialLine() = default;

    int fd_ = -1;
    int hostSideFd_ = -1;
    std::string hostPath_;
    std::string error_;
};
