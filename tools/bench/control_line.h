#pragma once

#include <string>
#include <vector>

// A client of the console's control socket for the benchmark: requests written
// at once, every line read as it comes with the CLOCK_MONOTONIC time it was
// read. Plain POSIX; serve readAvailable() whenever fd() is readable.
class ControlLine {
public:
    struct Line {
        double at;
        std::string text;
    };

    ControlLine() = default;
    ~ControlLine();
    ControlLine(const ControlLine&) = delete;
    ControlLine& operator=(const ControlLine&) = delete;

    bool connectTo(const std::string& path);
    int fd() const { return fd_; }
    // Sends one request line; the moment it was handed to the socket.
    double send(const std::string& line);
    // Reads what has come; false once the console has closed the connection.
    bool readAvailable();

    const std::vector<Line>& lines() const { return lines_; }
    // The first line read at or after the time that holds every one of the parts.
    const Line* find(double from, const std::vector<std::string>& parts) const;
    // The first reply read at or after the time to the request with that id,
    // wherever the reply puts its request_id.
    const Line* reply(double from, int requestId) const;

private:
    int fd_ = -1;
    std::string pending_;
    std::vector<Line> lines_;
};
