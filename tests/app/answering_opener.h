#pragma once

#include <functional>
#include <string>
#include <utility>

#include "open_pump_port.h"

// A port opener that answers at once with what `outcome` gives for the name.
inline PortOpener answeringWith(std::function<PortOpenResult(const std::string& portName)> outcome)
{
    return [outcome = std::move(outcome)](const std::string& portName, SerialLink::Opened opened) {
        opened(outcome(portName));
    };
}
