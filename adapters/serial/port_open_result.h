#pragma once

#include <string>
#include <vector>

inline constexpr const char* MISSING_PERMISSION_ADVICE = "Add your user to the dialout group, then log in again.";

// How opening the serial port went and, when it failed, why.
struct PortOpenResult {
    bool opened = false;
    // The port's own error text, after its device path: "/dev/ttyUSB0: Permission denied".
    std::string reason;
    // The user may not use the device: the advice says what to do.
    bool missingPermission = false;

    explicit operator bool() const { return opened; }

    static PortOpenResult success() { return {true, {}, false}; }
    static PortOpenResult failure(std::string reason, bool missingPermission = false)
    {
        return {false, std::move(reason), missingPermission};
    }

    // The lines that explain a failure: the reason, then the advice if any.
    std::vector<std::string> explanation() const
    {
        std::vector<std::string> lines{reason};
        if (missingPermission)
            lines.emplace_back(MISSING_PERMISSION_ADVICE);
        return lines;
    }
};
